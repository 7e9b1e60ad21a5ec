// The user's own settings folder on Windows (the application-data folder), and the folder and
// file checks that go with it.
#include <windows.h>
#include <shlobj.h>

#include "platform/platform.h"

static const wchar_t* wide(const char16_t* text) { return (const wchar_t*)text; }

int platform_user_settings_folder(char16_t* buffer, int capacity)
{
    if (!buffer || capacity < 1) return 0;
    buffer[0] = 0;
    wchar_t folder[MAX_PATH];
    // The folder exists on every set-up system; where it does not yet, it is made, as the
    // settings are about to go there.
    if (SHGetFolderPathW(nullptr, CSIDL_APPDATA | CSIDL_FLAG_CREATE, nullptr, SHGFP_TYPE_CURRENT, folder) != S_OK)
        return 0;
    int length = 0;
    while (folder[length]) length++;
    if (length == 0 || length > capacity - 1) return 0;
    for (int i = 0; i <= length; i++) buffer[i] = (char16_t)folder[i];
    return length;
}

platform_folder_result platform_make_folder(const char16_t* path)
{
    if (!path || !path[0]) return platform_folder_not_made;
    int made = CreateDirectoryW(wide(path), nullptr) != 0;
    if (!made && GetLastError() != ERROR_ALREADY_EXISTS) return platform_folder_not_made;
    DWORD attributes = GetFileAttributesW(wide(path));
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
        return platform_folder_not_made;
    return made ? platform_folder_made : platform_folder_was_there;
}

int platform_remove_empty_folder(const char16_t* path)
{
    if (!path || !path[0]) return -1;
    return RemoveDirectoryW(wide(path)) ? 0 : -1;  // a folder that is not empty stays
}

int platform_file_exists(const char16_t* path)
{
    if (!path || !path[0]) return 0;
    DWORD attributes = GetFileAttributesW(wide(path));
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}
