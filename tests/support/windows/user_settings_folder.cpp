// The application-data folder comes from the user's shell-folder settings in the registry,
// which the system expands each time it is asked; the guard sets that value and puts it back.
#include "support/user_settings_folder.h"

#include <windows.h>

#include <vector>

static const wchar_t shell_folders[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";

// n includes the terminating null, which the resize drops; if the conversion fails, the one
// placeholder character goes the same way and the result is empty.
static std::wstring windows_path(const std::string& folder)
{
    int n = MultiByteToWideChar(CP_UTF8, 0, folder.c_str(), -1, nullptr, 0);
    std::wstring wide(n > 0 ? (size_t)n : 1, L'\0');
    if (n > 0) MultiByteToWideChar(CP_UTF8, 0, folder.c_str(), -1, &wide[0], n);
    wide.resize(wide.size() - 1);
    for (wchar_t& c : wide)
        if (c == L'/') c = L'\\';
    return wide;
}

static bool set_app_data(const std::wstring& value, DWORD type)
{
    HKEY key;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, shell_folders, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        return false;
    // The registry takes the size in bytes, terminator included: 3 characters are stored as 8
    // bytes.
    LONG r = RegSetValueExW(key, L"AppData", 0, type, (const BYTE*)value.c_str(),
                            (DWORD)((value.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
    return r == ERROR_SUCCESS;
}

user_settings_folder_guard::user_settings_folder_guard(const std::string& folder)
{
    HKEY key;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, shell_folders, 0, KEY_QUERY_VALUE, &key) == ERROR_SUCCESS) {
        wchar_t value[1024] = {0};
        // One character is held back from the size, so the zeroed buffer still ends in a null when
        // the stored text has none.
        DWORD size = sizeof value - sizeof(wchar_t), type = 0;
        if (RegQueryValueExW(key, L"AppData", nullptr, &type, (BYTE*)value, &size) == ERROR_SUCCESS) {
            had_value = true;
            std::wstring text(value);
            // saved is a byte string carrying UTF-16 text; its terminator is copied too, because
            // the destructor reads the bytes back as a null-ended wide string.
            saved.assign((const char*)text.c_str(), (text.size() + 1) * sizeof(wchar_t));
        }
        RegCloseKey(key);
    }
    active = set_app_data(windows_path(folder), REG_EXPAND_SZ);
}

user_settings_folder_guard::~user_settings_folder_guard()
{
    // active is false when the constructor could not write the value, so there is nothing to put
    // back.
    if (!active) return;
    if (had_value) {
        set_app_data(std::wstring((const wchar_t*)saved.data()), REG_EXPAND_SZ);
    } else {
        HKEY key;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, shell_folders, 0, KEY_SET_VALUE, &key) == ERROR_SUCCESS) {
            RegDeleteValueW(key, L"AppData");
            RegCloseKey(key);
        }
    }
}
