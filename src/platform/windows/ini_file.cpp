// The settings file through the system's private-profile functions.
#include <windows.h>

#include "platform/platform.h"

static const wchar_t* wide(const char16_t* text) { return (const wchar_t*)text; }

int platform_ini_read_int(const char16_t* path, const char16_t* section, const char16_t* key, int fallback)
{
    // An empty or bare name would be looked up in the Windows folder.
    if (!path || !path[0] || !section || !key) return fallback;
    return (int)GetPrivateProfileIntW(wide(section), wide(key), fallback, wide(path));
}

int platform_ini_write_string(const char16_t* path, const char16_t* section, const char16_t* key,
                              const char16_t* value)
{
    // A null key or value would delete a section or a key instead of writing one.
    if (!path || !path[0] || !section || !key || !value) return -1;
    return WritePrivateProfileStringW(wide(section), wide(key), wide(value), wide(path)) ? 0 : -1;
}
