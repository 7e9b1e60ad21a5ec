#include "platform/linux/file_faults.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>

static std::atomic<int> fault{linux_fault_none};
static std::atomic<int64_t> fault_bytes{0};

void linux_set_file_fault(linux_file_fault kind, int64_t bytes)
{
    fault_bytes.store(bytes < 0 ? 0 : bytes);
    fault.store(kind);
}

int linux_reserve_file(int fd, off_t size)
{
    if (fault.load() == linux_fault_full_disk) {
        struct stat info;
        if (fstat(fd, &info) != 0) return errno;
        if (size > info.st_size && size - info.st_size > fault_bytes.load()) return ENOSPC;
    }
    return posix_fallocate(fd, 0, size);
}

// The bytes that the next write may put before the simulated error; -1 without one.
static int64_t writable_before_error(void)
{
    return fault.load() == linux_fault_write_error ? fault_bytes.load() : -1;
}

int linux_write_at(int fd, const char* bytes, size_t size, off_t offset)
{
    while (size > 0) {
        size_t chunk = size;
        int64_t left = writable_before_error();
        if (left == 0) {
            fault.store(linux_fault_none);
            errno = EIO;
            return -1;
        }
        if (left > 0 && (int64_t)chunk > left) chunk = (size_t)left;
        ssize_t put = pwrite(fd, bytes, chunk, offset);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) {
            if (put == 0) errno = EIO;
            return -1;
        }
        if (left > 0) fault_bytes.fetch_sub(put);
        bytes += put;
        size -= (size_t)put;
        offset += put;
    }
    return 0;
}
