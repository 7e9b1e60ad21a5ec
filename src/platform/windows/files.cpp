// Files and folders on Windows: UTF-16 paths go to the wide-character functions as they are,
// so no 8-bit code page ever stands between a path and the file it names.
#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <stdio.h>
#include <stdlib.h>
#include <wchar.h>

#include "platform/platform.h"
#include "platform/windows/error_result.h"

static_assert(sizeof(wchar_t) == sizeof(char16_t), "UTF-16 wide characters");

const char16_t platform_path_separator = u'\\';

bool platform_is_path_separator(char16_t unit) { return unit == u'\\' || unit == u'/'; }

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

static char16_t ascii_upper(char16_t c) { return c >= u'a' && c <= u'z' ? (char16_t)(c - 32) : c; }

// The device and pipe namespaces (\\.\ and \\?\) hold pipes, ports, consoles and raw
// volumes; only a drive path (\\?\C:\...) or a network path (\\?\UNC\...) behind the
// prefix names a file.
static int names_device_namespace(const char16_t* path)
{
    if (!platform_is_path_separator(path[0]) || !platform_is_path_separator(path[1]) || (path[2] != u'.' && path[2] != u'?') ||
        !platform_is_path_separator(path[3]))
        return 0;
    const char16_t* rest = path + 4;
    char16_t letter = ascii_upper(rest[0]);
    if (letter >= u'A' && letter <= u'Z' && rest[1] == u':' && platform_is_path_separator(rest[2]) && rest[3]) return 0;
    if (ascii_upper(rest[0]) == u'U' && ascii_upper(rest[1]) == u'N' && ascii_upper(rest[2]) == u'C' &&
        platform_is_path_separator(rest[3]))
        return 0;
    return 1;
}

// Windows reserves these names in every folder and with any extension: C:\x\nul.med is the
// null device, com1.med a serial port. The name counts up to its first dot or colon,
// without trailing spaces.
static int names_reserved_device(const char16_t* path)
{
    const char16_t* name = platform_file_part(path);
    if (name == path && name[0] && name[1] == u':') name += 2;  // "C:nul.med"
    char16_t base[8];
    int n = 0;
    for (; name[n] && name[n] != u'.' && name[n] != u':'; n++) {
        if (n == 7) return 0;  // longer than any device name
        base[n] = ascii_upper(name[n]);
    }
    while (n > 0 && base[n - 1] == u' ') n--;
    base[n] = 0;
    static const char16_t* const plain[] = {u"CON", u"PRN", u"AUX", u"NUL", u"CONIN$", u"CONOUT$"};
    for (const char16_t* device : plain) {
        int i = 0;
        while (device[i] && device[i] == base[i]) i++;
        if (!device[i] && !base[i]) return 1;
    }
    if (n == 4 && ((base[0] == u'C' && base[1] == u'O' && base[2] == u'M') ||
                   (base[0] == u'L' && base[1] == u'P' && base[2] == u'T'))) {
        char16_t digit = base[3];
        if ((digit >= u'0' && digit <= u'9') || digit == 0xB9 || digit == 0xB2 || digit == 0xB3) return 1;
    }
    return 0;
}

// Only disk files: a pipe, a console or a port can keep a read waiting for ever. Reserved
// names are refused before anything is opened; what was opened is checked by its type.
platform_result platform_open_read(const char16_t* path, FILE** file)
{
    if (!file) return platform_refused;
    *file = nullptr;
    if (!path || !path[0] || has_unpaired_surrogate(path)) return platform_refused;
    if (names_device_namespace(path) || names_reserved_device(path)) return platform_refused;
    HANDLE handle = CreateFileW(wide(path), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return windows_error_result(GetLastError());
    BY_HANDLE_FILE_INFORMATION facts;
    if (GetFileType(handle) != FILE_TYPE_DISK || !GetFileInformationByHandle(handle, &facts) ||
        (facts.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        CloseHandle(handle);
        return platform_refused;
    }
    int fd = _open_osfhandle((intptr_t)handle, _O_RDONLY | _O_BINARY);
    if (fd == -1) {
        CloseHandle(handle);
        return platform_failed;
    }
    *file = _fdopen(fd, "rb");
    if (*file) return platform_ok;
    _close(fd);  // closes the handle too
    return platform_failed;
}

// libxmp's file functions take code-page text: a folder goes to it only in a form that leads
// back to the very same folder, short enough to leave room for an instrument's name.
platform_result platform_instrument_folder(const char16_t* folder, char** named)
{
    if (!named) return platform_refused;
    *named = nullptr;
    if (!folder || !folder[0] || has_unpaired_surrogate(folder)) return platform_refused;
    BOOL lossy = FALSE;
    // A UTF-8 code page refuses the lossy flag: such a folder is entered instead.
    int bytes = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide(folder), -1, nullptr, 0, nullptr, &lossy);
    if (bytes <= 0 || lossy || bytes > MAX_PATH - 40) return platform_refused;
    char* text = (char*)malloc((size_t)bytes);
    if (!text) return platform_failed;
    wchar_t back[MAX_PATH];
    int written = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide(folder), -1, text, bytes, nullptr, &lossy);
    int units = written > 0 ? MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, text, -1, back, MAX_PATH) : 0;
    if (written <= 0 || lossy || units <= 0 || wcscmp(back, wide(folder)) != 0) {
        free(text);
        return platform_refused;
    }
    *named = text;
    return platform_ok;
}

// Windows folders hold no FIFOs: what can keep an open waiting is a device, and every folder
// answers to the reserved device names.
bool platform_names_special_file(const char16_t* folder, const char* name)
{
    if (!folder || !name || !name[0]) return false;
    char16_t wide_name[64];
    int n = 0;
    for (; name[n] && n < 63; n++) wide_name[n] = (char16_t)(unsigned char)name[n];
    wide_name[n] = 0;
    return names_reserved_device(wide_name) != 0;
}

platform_result platform_file_size(FILE* file, int64_t* size)
{
    if (!file || !size) return platform_refused;
    __int64 length = _filelengthi64(_fileno(file));
    if (length < 0) return platform_failed;
    *size = (int64_t)length;
    return platform_ok;
}

platform_result platform_seek_from_start(FILE* file, uint32_t position)
{
    if (!file) return platform_refused;
    return _fseeki64(file, (__int64)position, SEEK_SET) == 0 ? platform_ok : platform_failed;
}

platform_result platform_enter_folder(const char16_t* folder, platform_folder_mark* back)
{
    if (!back) return platform_refused;
    back->handle = -1;
    back->path[0] = 0;
    if (!folder || !folder[0] || has_unpaired_surrogate(folder)) return platform_refused;
    // The current directory holds at most MAX_PATH units with its trailing backslash and
    // terminator. Windows refuses longer ones; Wine takes them and corrupts its own memory.
    wchar_t full[MAX_PATH + 2];
    DWORD n = GetFullPathNameW(wide(folder), MAX_PATH + 2, full, nullptr);
    if (n == 0) return windows_error_result(GetLastError());
    if (n >= MAX_PATH + 2) return platform_refused;
    DWORD with_backslash = full[n - 1] == L'\\' ? n : n + 1;
    if (with_backslash + 1 > MAX_PATH) return platform_refused;
    // Without the way back, the process does not leave.
    const DWORD room = sizeof back->path / sizeof back->path[0];
    DWORD here = GetCurrentDirectoryW(room, (wchar_t*)back->path);
    if (here == 0) return windows_error_result(GetLastError());
    if (here >= room) return platform_refused;
    if (!SetCurrentDirectoryW(full)) return windows_error_result(GetLastError());
    back->handle = 1;
    return platform_ok;
}

platform_result platform_return_to_folder(platform_folder_mark* back)
{
    if (!back || back->handle < 0) return platform_refused;
    back->handle = -1;
    // Still in the folder it entered, whatever the reason.
    return SetCurrentDirectoryW(wide(back->path)) ? platform_ok : platform_failed;
}

platform_result platform_module_file_name(void* instance, char16_t* buffer, int capacity, int* length)
{
    // A null instance would name the program, not the library.
    if (!instance || !buffer || capacity < 1 || !length) return platform_refused;
    *length = 0;
    DWORD n = GetModuleFileNameW((HMODULE)instance, (wchar_t*)buffer, (DWORD)capacity);
    if (n == 0) {  // no library of that handle
        buffer[0] = 0;
        return platform_refused;
    }
    if (n >= (DWORD)capacity) {  // cut: older systems leave it unterminated
        buffer[capacity - 1] = 0;
        n = (DWORD)capacity - 1;
    }
    *length = (int)n;
    return platform_ok;
}
