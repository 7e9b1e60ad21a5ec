// The settings file on Windows. Reading goes through the system's private-profile functions.
// Writing makes the file's whole new content first, by the same rules the profile functions
// follow, and then writes it in one go: over the existing file in place once the room for it
// is reserved, or into a new file beside it that is moved into place. A failed write never
// leaves half a file or a stray new file. The profile functions themselves write one key at a
// time, so a save could stop between two keys.
#include <windows.h>
#include <stdlib.h>

#include "base/ini_text.h"
#include "platform/platform.h"
#include "platform/windows/error_result.h"

static const wchar_t* wide(const char16_t* text) { return (const wchar_t*)text; }

int platform_ini_read_int(const char16_t* path, const char16_t* section, const char16_t* key, int fallback)
{
    // An empty or bare name would be looked up in the Windows folder.
    if (!path || !path[0] || !section || !key) return fallback;
    return (int)GetPrivateProfileIntW(wide(section), wide(key), fallback, wide(path));
}

// Two threads of this process rewriting one file would lose a change.
static SRWLOCK ini_write_lock = SRWLOCK_INIT;
static volatile LONG temp_counter = 0;

// The profile functions keep 8-bit files in the system's code page: names and values are
// written as ASCII, which reads back the same in every code page. 0 when the text is not.
static int to_ascii(const char16_t* text, char* out, int capacity)
{
    if (!text) return 0;
    int n = 0;
    for (; text[n]; n++) {
        if (text[n] >= 0x80 || n == capacity - 1) return 0;
        out[n] = (char)text[n];
    }
    out[n] = 0;
    return 1;
}

static int write_all_at(HANDLE file, const char* bytes, size_t size, LONGLONG offset)
{
    LARGE_INTEGER at;
    at.QuadPart = offset;
    if (!SetFilePointerEx(file, at, nullptr, FILE_BEGIN)) return -1;
    while (size > 0) {
        DWORD chunk = size > 0x10000000 ? 0x10000000 : (DWORD)size;
        DWORD put = 0;
        if (!WriteFile(file, bytes, chunk, &put, nullptr) || put == 0) return -1;
        bytes += put;
        size -= put;
    }
    return 0;
}

static int set_length(HANDLE file, LONGLONG length)
{
    LARGE_INTEGER at;
    at.QuadPart = length;
    return SetFilePointerEx(file, at, nullptr, FILE_BEGIN) && SetEndOfFile(file) ? 0 : -1;
}

// The whole file through an open handle: 0, or -1.
static int read_all(HANDLE file, char** bytes, size_t* size)
{
    *bytes = nullptr;
    *size = 0;
    LARGE_INTEGER length;
    if (!GetFileSizeEx(file, &length) || length.QuadPart < 0 || length.QuadPart > 0x40000000) return -1;
    if (length.QuadPart == 0) return 0;
    char* data = (char*)malloc((size_t)length.QuadPart);
    if (!data) return -1;
    size_t got_all = 0;
    while (got_all < (size_t)length.QuadPart) {
        DWORD got = 0;
        if (!ReadFile(file, data + got_all, (DWORD)((size_t)length.QuadPart - got_all), &got, nullptr)) {
            free(data);
            return -1;
        }
        if (got == 0) break;  // the file shrank meanwhile
        got_all += got;
    }
    *bytes = data;
    *size = got_all;
    return 0;
}

// The new content over the old in the file itself. Lengthening the file first takes the room
// for all of it, so that a full disk fails before the first byte changes; a write that still
// fails puts the old bytes back.
static platform_result rewrite_in_place(HANDLE file, const char* old, size_t old_size, const char* text,
                                        size_t size)
{
    if (size > old_size && set_length(file, (LONGLONG)size) != 0) {
        DWORD error = GetLastError();
        set_length(file, (LONGLONG)old_size);
        return windows_error_result(error);
    }
    if (write_all_at(file, text, size, 0) == 0 && set_length(file, (LONGLONG)size) == 0 && FlushFileBuffers(file))
        return platform_ok;
    DWORD error = GetLastError();
    if (write_all_at(file, old, old_size, 0) != 0 || set_length(file, (LONGLONG)old_size) != 0) {
        // the old bytes could not all be put back either: the disk itself is failing
    }
    return windows_error_result(error);
}

// The content into a new file in the same folder, which is then moved to path; a file that
// appeared at path meanwhile is not replaced. The new file's name is no longer than
// velloq.ini, so it fits wherever the settings file's own name does.
static platform_result write_new_file(const char16_t* path, const char* text, size_t size)
{
    int name_start = (int)(platform_file_part(path) - path);
    wchar_t* temp = (wchar_t*)malloc(((size_t)name_start + 16) * sizeof(wchar_t));
    if (!temp) return platform_failed;
    for (int i = 0; i < name_start; i++) temp[i] = (wchar_t)path[i];
    HANDLE file = INVALID_HANDLE_VALUE;
    DWORD error = 0;
    for (int attempt = 0; attempt < 100 && file == INVALID_HANDLE_VALUE; attempt++) {
        unsigned number = ((unsigned)GetCurrentProcessId() * 31u + (unsigned)InterlockedIncrement(&temp_counter)) & 0xFFFFu;
        static const wchar_t digits[] = L"0123456789abcdef";
        wchar_t* name = temp + name_start;
        name[0] = L'v';
        name[1] = L'q';
        for (int d = 0; d < 4; d++) name[2 + d] = digits[(number >> (12 - 4 * d)) & 0xF];
        name[6] = L'.';
        name[7] = L't';
        name[8] = L'm';
        name[9] = L'p';
        name[10] = 0;
        file = CreateFileW(temp, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        error = file == INVALID_HANDLE_VALUE ? GetLastError() : 0;
        if (error != 0 && error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) break;
    }
    if (file == INVALID_HANDLE_VALUE) {
        free(temp);
        return windows_error_result(error);
    }
    int failed = (size > 0 && set_length(file, (LONGLONG)size) != 0) || write_all_at(file, text, size, 0) != 0 ||
                 !FlushFileBuffers(file);
    error = failed ? GetLastError() : 0;
    if (!CloseHandle(file) && !failed) {
        failed = 1;
        error = GetLastError();
    }
    if (!failed && !MoveFileExW(temp, wide(path), MOVEFILE_WRITE_THROUGH)) {
        failed = 1;
        error = GetLastError();
    }
    if (failed) DeleteFileW(temp);
    free(temp);
    return failed ? windows_error_result(error) : platform_ok;
}

static platform_result write_values(const char16_t* path, const char* section, const ini_value* values,
                                    int count)
{
    DWORD attributes = GetFileAttributesW(wide(path));
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        DWORD error = GetLastError();
        if (error != ERROR_FILE_NOT_FOUND) return windows_error_result(error);
        char* text = nullptr;
        size_t size = 0;
        if (!ini_text_with_values(nullptr, 0, section, values, count, &text, &size)) return platform_refused;
        platform_result result = write_new_file(path, text, size);
        free(text);
        return result;
    }
    if (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) return platform_refused;
    HANDLE file = CreateFileW(wide(path), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return windows_error_result(GetLastError());
    platform_result result = platform_refused;
    char* old = nullptr;
    size_t old_size = 0;
    if (GetFileType(file) != FILE_TYPE_DISK) {
        result = platform_refused;
    } else if (read_all(file, &old, &old_size) != 0) {
        result = platform_failed;
    } else if (old_size >= 2 && ((old[0] == '\xFF' && old[1] == '\xFE') || (old[0] == '\xFE' && old[1] == '\xFF'))) {
        result = platform_refused;  // a UTF-16 profile file: its bytes are not edited as 8-bit text
    } else {
        char* text = nullptr;
        size_t size = 0;
        if (ini_text_with_values(old, old_size, section, values, count, &text, &size))
            result = rewrite_in_place(file, old, old_size, text, size);
        free(text);
    }
    free(old);
    CloseHandle(file);
    return result;
}

platform_result platform_ini_write_values(const char16_t* path, const char16_t* section,
                                          const platform_ini_value* values, int count)
{
    // An empty or bare name would be a file in the Windows folder.
    if (!path || !path[0] || !section || !values || count < 1 || count > platform_ini_most_values)
        return platform_refused;
    enum { text_bytes = 256 };
    char section8[text_bytes];
    char texts[platform_ini_most_values][2][text_bytes];
    ini_value values8[platform_ini_most_values];
    if (!to_ascii(section, section8, text_bytes)) return platform_refused;
    for (int i = 0; i < count; i++) {
        if (!to_ascii(values[i].key, texts[i][0], text_bytes) || !to_ascii(values[i].value, texts[i][1], text_bytes))
            return platform_refused;
        values8[i].key = texts[i][0];
        values8[i].value = texts[i][1];
    }
    AcquireSRWLockExclusive(&ini_write_lock);
    platform_result result = write_values(path, section8, values8, count);
    ReleaseSRWLockExclusive(&ini_write_lock);
    return result;
}
