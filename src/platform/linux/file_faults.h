// The settings file's writes on Linux go through here, so that a test can make them fail the
// way a full or failing disk does and see what a failure leaves behind. Nothing in the plug-in
// sets a fault.
#pragma once
#include <stddef.h>
#include <stdint.h>
#include <sys/types.h>

#include "platform/platform.h"

enum linux_file_fault {
    linux_fault_none,
    linux_fault_full_disk,    // the disk has room for `bytes` more: a reservation past that fails
    linux_fault_write_error,  // writes fail (EIO) once `bytes` bytes have been written; once only
};
void linux_set_file_fault(linux_file_fault fault, int64_t bytes);

// Reserves the room for the file to hold size bytes (posix_fallocate).
platform_result linux_reserve_file(int fd, off_t size);
// Writes all of bytes at offset, through short writes and interruptions.
platform_result linux_write_at(int fd, const char* bytes, size_t size, off_t offset);
