// Files and folders on Windows: UTF-16 paths go to the wide-character functions as they are,
// so no 8-bit code page ever stands between a path and the file it names.
#include <windows.h>

#include <stdio.h>

#include "platform/platform.h"

static_assert(sizeof(wchar_t) == sizeof(char16_t), "UTF-16 wide characters");

const char16_t platform_path_separator = u'\\';

static const wchar_t* wide(const char16_t* text) { return (const wchar_t*)text; }

// Names that Linux could not open are refused here too, so both builds agree on which paths open.
static int has_unpaired_surrogate(const char16_t* text)
{
    for (; *text; text++) {
        if (*text >= 0xD800 && *text <= 0xDBFF) {
            if (text[1] < 0xDC00 || text[1] > 0xDFFF) return 1;
            text++;
        } else if (*text >= 0xDC00 && *text <= 0xDFFF) {
            return 1;
        }
    }
    return 0;
}

FILE* platform_open_read(const char16_t* path)
{
    if (!path || !path[0] || has_unpaired_surrogate(path)) return nullptr;
    return _wfopen(wide(path), L"rb");
}

int platform_seek_from_start(FILE* file, uint32_t position)
{
    if (!file) return -1;
    return _fseeki64(file, (__int64)position, SEEK_SET) == 0 ? 0 : -1;
}

int platform_get_current_directory(char16_t* buffer, int capacity)
{
    if (!buffer || capacity < 0) capacity = 0;
    return (int)GetCurrentDirectoryW((DWORD)capacity, capacity ? (wchar_t*)buffer : nullptr);
}

int platform_set_current_directory(const char16_t* path)
{
    if (!path || !path[0] || has_unpaired_surrogate(path)) return -1;
    // The current directory holds at most MAX_PATH units with its trailing backslash and
    // terminator. Windows refuses longer ones; Wine takes them and corrupts its own memory.
    wchar_t full[MAX_PATH + 2];
    DWORD n = GetFullPathNameW(wide(path), MAX_PATH + 2, full, nullptr);
    if (n == 0 || n >= MAX_PATH + 2) return -1;
    DWORD with_backslash = full[n - 1] == L'\\' ? n : n + 1;
    if (with_backslash + 1 > MAX_PATH) return -1;
    return SetCurrentDirectoryW(full) ? 0 : -1;
}

int platform_module_file_name(void* instance, char16_t* buffer, int capacity)
{
    // A null instance would name the program, not the library.
    if (!instance || !buffer || capacity < 1) return 0;
    DWORD n = GetModuleFileNameW((HMODULE)instance, (wchar_t*)buffer, (DWORD)capacity);
    if (n == 0) {
        buffer[0] = 0;
        return 0;
    }
    if (n >= (DWORD)capacity) {  // cut: older systems leave it unterminated
        buffer[capacity - 1] = 0;
        return capacity - 1;
    }
    return (int)n;
}
