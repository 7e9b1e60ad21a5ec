// The user's own settings folder on Windows (the application-data folder), and the folder and
// file checks that go with it.
#include <windows.h>
#include <shlobj.h>

#include "platform/platform.h"
#include "platform/windows/error_result.h"

static const wchar_t* wide(const char16_t* text) { return (const wchar_t*)text; }

platform_result platform_user_settings_folder(char16_t* buffer, int capacity)
{
    if (!buffer || capacity < 1) return platform_refused;
    buffer[0] = 0;
    wchar_t folder[MAX_PATH];
    // The folder exists on every set-up system; where it does not yet, it is made, as the
    // settings are about to go there.
    if (SHGetFolderPathW(nullptr, CSIDL_APPDATA | CSIDL_FLAG_CREATE, nullptr, SHGFP_TYPE_CURRENT, folder) != S_OK)
        return platform_refused;
    int length = 0;
    while (folder[length]) length++;
    if (length == 0 || length > capacity - 1) return platform_refused;
    for (int i = 0; i <= length; i++) buffer[i] = (char16_t)folder[i];
    return platform_ok;
}

platform_result platform_make_folder(const char16_t* path, bool* made)
{
    if (!path || !path[0] || !made) return platform_refused;
    *made = false;
    bool new_one = CreateDirectoryW(wide(path), nullptr) != 0;
    DWORD error = new_one ? 0 : GetLastError();
    if (!new_one && error != ERROR_ALREADY_EXISTS) return windows_error_result(error);
    DWORD attributes = GetFileAttributesW(wide(path));
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
        return platform_refused;  // something else has that name
    *made = new_one;
    return platform_ok;
}

platform_result platform_remove_empty_folder(const char16_t* path)
{
    if (!path || !path[0]) return platform_refused;
    // A folder that is not empty stays.
    return RemoveDirectoryW(wide(path)) ? platform_ok : windows_error_result(GetLastError());
}

bool platform_file_exists(const char16_t* path)
{
    if (!path || !path[0]) return false;
    DWORD attributes = GetFileAttributesW(wide(path));
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}
