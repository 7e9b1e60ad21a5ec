// The settings file on Linux: the Windows profile functions' behaviour over a UTF-8 text file.
// A write rewrites the file through a temporary file in the same folder and renames it over
// the old one, so a failed write never leaves half a file; every byte outside the changed
// value stays as it was. A writable file in a folder that is not writable is rewritten in
// place instead, as the profile functions would, once the room for it is reserved. Only
// regular files are read or written.
#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>

#include "base/ini_text.h"
#include "base/text16.h"
#include "platform/platform.h"

// Read-modify-write of one file by two threads of this process would lose a change.
static pthread_mutex_t ini_write_lock = PTHREAD_MUTEX_INITIALIZER;
static std::atomic<unsigned> temp_counter{0};

struct file_bytes {
    char* bytes;  // malloc'd; null when the file is empty or absent
    size_t size;
};

// Opens a regular file only, as modules are opened: a FIFO named like the settings file (or a
// link to one) would hold the open, and with it the player's start, until a writer came. The
// open does not wait; what was opened is then checked and made blocking again. -1 with errno
// set when it cannot be opened or is not a regular file (EINVAL then).
static int open_regular(const char* name, int flags, struct stat* info)
{
    int fd = open(name, flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return -1;
    if (fstat(fd, info) != 0 || !S_ISREG(info->st_mode) || fcntl(fd, F_SETFL, flags & O_ACCMODE) != 0) {
        close(fd);
        errno = EINVAL;
        return -1;
    }
    return fd;
}

// 0 with the whole file; 1 when there is no such file; -1 when it exists but cannot be read.
static int read_whole_file(const char* name, file_bytes* out)
{
    out->bytes = nullptr;
    out->size = 0;
    struct stat info;
    int fd = open_regular(name, O_RDONLY, &info);
    if (fd < 0) return errno == ENOENT ? 1 : -1;
    size_t capacity = info.st_size > 0 ? (size_t)info.st_size : 0;
    char* bytes = capacity ? (char*)malloc(capacity) : nullptr;
    if (capacity && !bytes) {
        close(fd);
        return -1;
    }
    size_t size = 0;
    for (;;) {
        if (size == capacity) {  // the file grew since fstat
            size_t bigger = capacity ? capacity * 2 : 4096;
            char* grown = (char*)realloc(bytes, bigger);
            if (!grown) {
                free(bytes);
                close(fd);
                return -1;
            }
            bytes = grown;
            capacity = bigger;
        }
        ssize_t got = read(fd, bytes + size, capacity - size);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            free(bytes);
            close(fd);
            return -1;
        }
        if (got == 0) break;
        size += (size_t)got;
    }
    close(fd);
    out->bytes = bytes;
    out->size = size;
    return 0;
}

static int write_all(int fd, const char* bytes, size_t size)
{
    while (size > 0) {
        ssize_t put = write(fd, bytes, size);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return -1;
        bytes += put;
        size -= (size_t)put;
    }
    return 0;
}

int platform_ini_read_int(const char16_t* path, const char16_t* section, const char16_t* key, int fallback)
{
    if (!path || !path[0] || !section || !key) return fallback;
    char* name = text16_to_utf8_copy(path);
    char* section8 = text16_to_utf8_copy(section);
    char* key8 = text16_to_utf8_copy(key);
    int result = fallback;
    file_bytes file = {nullptr, 0};
    if (name && section8 && key8 && read_whole_file(name, &file) == 0) {
        ini_key_place place;
        ini_locate(file.bytes, file.size, section8, key8, &place);
        if (place.key_found && place.key_has_equals)
            result = ini_value_to_int(file.bytes + place.value_start, place.value_end - place.value_start, fallback);
    }
    free(file.bytes);
    free(name);
    free(section8);
    free(key8);
    return result;
}

// Writes the pieces over the existing file itself and cuts it to their length. The room for
// the new content is reserved before the first byte changes: on a full disk the write fails
// and the file keeps every byte it had.
static int rewrite_in_place(const char* target, const char* const* pieces, const size_t* sizes, int piece_count)
{
    struct stat info;
    int fd = open_regular(target, O_WRONLY, &info);
    if (fd < 0) return -1;
    off_t total = 0;
    for (int i = 0; i < piece_count; i++) total += (off_t)sizes[i];
    if (total > 0 && posix_fallocate(fd, 0, total) != 0) {
        // A reservation that ran out part way may have grown the file by zeros alone.
        struct stat now;
        if (fstat(fd, &now) == 0 && now.st_size != info.st_size && ftruncate(fd, info.st_size) != 0) {
            // nothing more can be done: the user's bytes are there, followed by zeros
        }
        close(fd);
        return -1;
    }
    int failed = 0;
    for (int i = 0; i < piece_count && !failed; i++) failed = write_all(fd, pieces[i], sizes[i]) != 0;
    if (!failed) failed = ftruncate(fd, total) != 0;
    if (!failed) failed = fsync(fd) != 0;
    if (close(fd) != 0) failed = 1;
    return failed ? -1 : 0;
}

// Writes the pieces into a new file beside target and renames it over target; an existing
// file whose folder takes no new file is rewritten in place.
static int replace_file(const char* target, int keep_mode, mode_t mode, const char* const* pieces,
                        const size_t* sizes, int piece_count)
{
    size_t target_length = strlen(target);
    char* temp = (char*)malloc(target_length + 48);
    if (!temp) return -1;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; attempt++) {
        snprintf(temp, target_length + 48, "%s.%ld.%u.tmp", target, (long)getpid(), temp_counter.fetch_add(1));
        fd = open(temp, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
        int folder_refused = errno == EACCES || errno == EPERM || errno == EROFS;
        free(temp);
        return keep_mode && folder_refused ? rewrite_in_place(target, pieces, sizes, piece_count) : -1;
    }
    int failed = 0;
    for (int i = 0; i < piece_count && !failed; i++) failed = write_all(fd, pieces[i], sizes[i]) != 0;
    if (!failed && keep_mode) failed = fchmod(fd, mode & 07777) != 0;
    if (!failed) failed = fsync(fd) != 0;
    if (close(fd) != 0) failed = 1;
    if (!failed) failed = rename(temp, target) != 0;
    if (failed) unlink(temp);
    free(temp);
    return failed ? -1 : 0;
}

static int write_key(const char* path, const char* section, const char* key, const char* value)
{
    // A link stays a link: the file it points to is the one rewritten.
    char* resolved = realpath(path, nullptr);
    const char* target = resolved ? resolved : path;
    struct stat info;
    memset(&info, 0, sizeof info);
    int exists = stat(target, &info) == 0;
    if (exists && (!S_ISREG(info.st_mode) || access(target, W_OK) != 0 || (info.st_mode & 0222) == 0)) {
        free(resolved);  // read-only, as Windows treats the read-only attribute, even for root
        return -1;
    }
    file_bytes file = {nullptr, 0};
    int read_result = read_whole_file(target, &file);
    if (read_result < 0 || (read_result == 1 && exists)) {
        free(resolved);
        return -1;
    }

    ini_edit edit;
    int result = -1;
    if (ini_edit_set(file.bytes, file.size, section, key, value, &edit) == 0)
        result = replace_file(target, exists, info.st_mode, edit.pieces, edit.sizes, edit.count);
    free(file.bytes);
    free(resolved);
    return result;
}

int platform_ini_write_string(const char16_t* path, const char16_t* section, const char16_t* key,
                              const char16_t* value)
{
    if (!path || !path[0] || !section || !key || !value) return -1;
    char* name = text16_to_utf8_copy(path);
    char* section8 = text16_to_utf8_copy(section);
    char* key8 = text16_to_utf8_copy(key);
    char* value8 = text16_to_utf8_copy(value);
    int result = -1;
    // Names and values that would read back as something else are refused by the edit.
    if (name && section8 && key8 && value8) {
        pthread_mutex_lock(&ini_write_lock);
        result = write_key(name, section8, key8, value8);
        pthread_mutex_unlock(&ini_write_lock);
    }
    free(name);
    free(section8);
    free(key8);
    free(value8);
    return result;
}
