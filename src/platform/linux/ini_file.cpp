// The settings file on Linux: the Windows profile functions' behaviour over a UTF-8 text file.
// A write makes the file's whole new content first and then writes it in one go: over the
// existing file in place, once the room for it is reserved, or into a new file beside it that
// is renamed into place. A failed write never leaves half a file or a stray temporary file;
// every byte outside the changed values stays as it was. Only regular files are read or
// written.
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
#include "platform/linux/error_result.h"
#include "platform/linux/file_faults.h"
#include "platform/platform.h"

// Read-modify-write of one file by two threads of this process would lose a change.
static pthread_mutex_t ini_write_lock = PTHREAD_MUTEX_INITIALIZER;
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

// Reads the whole of an open regular file whose facts fstat gave: 0, or -1 when it cannot
// be read.
static int read_open_file(int fd, const struct stat* info, file_bytes* out)
{
    out->bytes = nullptr;
    out->size = 0;
    size_t capacity = info->st_size > 0 ? (size_t)info->st_size : 0;
    char* bytes = capacity ? (char*)malloc(capacity) : nullptr;
    if (capacity && !bytes) return -1;
    size_t size = 0;
    for (;;) {
        if (size == capacity) {  // the file grew since fstat
            size_t bigger = capacity ? capacity * 2 : 4096;
            char* grown = (char*)realloc(bytes, bigger);
            if (!grown) {
                free(bytes);
                return -1;
            }
            bytes = grown;
            capacity = bigger;
        }
        ssize_t got = pread(fd, bytes + size, capacity - size, (off_t)size);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            free(bytes);
            return -1;
        }
        if (got == 0) break;
        size += (size_t)got;
    }
    out->bytes = bytes;
    out->size = size;
    return 0;
}

// 0 with the whole file; 1 when there is no such file; -1 when it exists but cannot be read.
static int read_whole_file(const char* name, file_bytes* out)
{
    out->bytes = nullptr;
    out->size = 0;
    struct stat info;
    int fd = open_regular(name, O_RDONLY, &info);
    if (fd < 0) return errno == ENOENT ? 1 : -1;
    int result = read_open_file(fd, &info, out);
    close(fd);
    return result;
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

// The new content over the old, in the file itself. The room for all of it is reserved before
// the first byte changes; a write that still fails puts the old bytes back.
static platform_result rewrite_in_place(int fd, const file_bytes* old, const char* text, size_t size)
{
    off_t old_size = (off_t)old->size;
    if ((off_t)size > old_size) {
        platform_result reserved = linux_reserve_file(fd, (off_t)size);
        if (reserved != platform_ok) {
            // A reservation that ran out part way may have grown the file by zeros alone.
            struct stat now;
            if (fstat(fd, &now) == 0 && now.st_size != old_size && ftruncate(fd, old_size) != 0) {
                // nothing more can be done: the user's bytes are there, followed by zeros
            }
            return reserved;
        }
    }
    platform_result result = linux_write_at(fd, text, size, 0);
    if (result == platform_ok && (ftruncate(fd, (off_t)size) != 0 || fsync(fd) != 0))
        result = linux_error_result(errno);
    if (result == platform_ok) return platform_ok;
    if (linux_write_at(fd, old->bytes, old->size, 0) != platform_ok || ftruncate(fd, old_size) != 0 || fsync(fd) != 0) {
        // the old bytes could not all be put back either: the disk itself is failing
    }
    return result;
}

static std::atomic<unsigned> temp_counter{0};

// The content written into a new file beside target (its room reserved first), then renamed
// into place; the new file is removed on any failure.
static platform_result write_new_file(const char* target, const char* text, size_t size)
{
    size_t target_length = strlen(target);
    char* temp = (char*)malloc(target_length + 48);
    if (!temp) return platform_failed;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; attempt++) {
        snprintf(temp, target_length + 48, "%s.%ld.%u.tmp", target, (long)getpid(), temp_counter.fetch_add(1));
        fd = open(temp, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
        int error = errno;
        free(temp);
        return linux_error_result(error);
    }
    platform_result result = size > 0 ? linux_reserve_file(fd, (off_t)size) : platform_ok;
    if (result == platform_ok) result = linux_write_at(fd, text, size, 0);
    if (result == platform_ok && fsync(fd) != 0) result = linux_error_result(errno);
    if (close(fd) != 0 && result == platform_ok) result = linux_error_result(errno);
    if (result == platform_ok && rename(temp, target) != 0) result = linux_error_result(errno);
    if (result != platform_ok) unlink(temp);
    free(temp);
    return result;
}

static platform_result write_values(const char* path, const char* section, const ini_value* values, int count)
{
    // A link stays a link: the file it points to is the one written.
    char* resolved = realpath(path, nullptr);
    const char* target = resolved ? resolved : path;
    struct stat info;
    if (stat(target, &info) != 0) {
        int error = errno;
        platform_result result = platform_refused;
        if (error == ENOENT) {
            char* text = nullptr;
            size_t size = 0;
            if (ini_text_with_values(nullptr, 0, section, values, count, &text, &size))
                result = write_new_file(target, text, size);
            free(text);
        } else {
            result = linux_error_result(error);
        }
        free(resolved);
        return result;
    }
    // Read-only, as Windows treats the read-only attribute, even for root.
    if (!S_ISREG(info.st_mode) || access(target, W_OK) != 0 || (info.st_mode & 0222) == 0) {
        free(resolved);
        return platform_refused;
    }
    int fd = open_regular(target, O_RDWR, &info);
    free(resolved);
    if (fd < 0) return linux_error_result(errno);
    file_bytes old = {nullptr, 0};
    platform_result result = platform_failed;
    if (read_open_file(fd, &info, &old) == 0) {
        char* text = nullptr;
        size_t size = 0;
        if (!ini_text_with_values(old.bytes, old.size, section, values, count, &text, &size))
            result = platform_refused;
        else
            result = rewrite_in_place(fd, &old, text, size);
        free(text);
    }
    free(old.bytes);
    close(fd);
    return result;
}

platform_result platform_ini_write_values(const char16_t* path, const char16_t* section,
                                          const platform_ini_value* values, int count)
{
    if (!path || !path[0] || !section || !values || count < 1 || count > platform_ini_most_values)
        return platform_refused;
    char* name = text16_to_utf8_copy(path);
    char* section8 = text16_to_utf8_copy(section);
    char* texts[2 * platform_ini_most_values] = {};
    ini_value values8[platform_ini_most_values];
    int converted = name && section8;
    for (int i = 0; i < count; i++) {
        texts[2 * i] = values[i].key ? text16_to_utf8_copy(values[i].key) : nullptr;
        texts[2 * i + 1] = values[i].value ? text16_to_utf8_copy(values[i].value) : nullptr;
        converted = converted && texts[2 * i] && texts[2 * i + 1];
        values8[i].key = texts[2 * i];
        values8[i].value = texts[2 * i + 1];
    }
    // Names and values that would read back as something else are refused by the edit.
    platform_result result = platform_refused;
    if (converted) {
        pthread_mutex_lock(&ini_write_lock);
        result = write_values(name, section8, values8, count);
        pthread_mutex_unlock(&ini_write_lock);
    }
    for (int i = 0; i < 2 * count; i++) free(texts[i]);
    free(name);
    free(section8);
    return result;
}
