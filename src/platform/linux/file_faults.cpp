/*
 * Reserves room for a file and writes its bytes, turning errors into a platform_result. Both steps
 * consult one process-wide fault, a kind with a byte count, that linux_set_file_fault fills in.
 */
#include "platform/linux/file_faults.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>

#include "platform/linux/error_result.h"

static std::atomic<int> fault{linux_fault_none};
static std::atomic<int64_t> fault_bytes{0};

void linux_set_file_fault(linux_file_fault kind, int64_t bytes)
{
    // The count is stored before the kind, so a thread that sees the new kind doesn't pair it with
    // the old count.
    fault_bytes.store(bytes < 0 ? 0 : bytes);
    fault.store(kind);
}

platform_result linux_reserve_file(int fd, off_t size)
{
    if (fault.load() == linux_fault_full_disk) {
        struct stat info;
        if (fstat(fd, &info) != 0) return linux_error_result(errno);
        // With 100 bytes left, growing a file from 1000 to 1100 passes and to 1101 does not.
        if (size > info.st_size && size - info.st_size > fault_bytes.load()) return platform_no_room;
    }
    int error = posix_fallocate(fd, 0, size);  // the error itself, not errno
    return error == 0 ? platform_ok : linux_error_result(error);
}

// The bytes that the next write may put before the simulated error; -1 without one.
static int64_t writable_before_error(void)
{
    return fault.load() == linux_fault_write_error ? fault_bytes.load() : -1;
}

platform_result linux_write_at(int fd, const char* bytes, size_t size, off_t offset)
{
    while (size > 0) {
        size_t chunk = size;
        int64_t left = writable_before_error();
        if (left == 0) {
            // Cleared before failing, so the caller can still write the old bytes back.
            fault.store(linux_fault_none);
            return linux_error_result(EIO);
        }
        // With 10 left and 25 to write, 10 reach the file and the next round fails.
        if (left > 0 && (int64_t)chunk > left) chunk = (size_t)left;
        ssize_t put = pwrite(fd, bytes, chunk, offset);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return linux_error_result(put == 0 ? EIO : errno);
        if (left > 0) fault_bytes.fetch_sub(put);
        bytes += put;
        size -= (size_t)put;
        offset += put;
    }
    return platform_ok;
}
