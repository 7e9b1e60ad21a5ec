// Splitting a path into its folder and file name by the system's separators.
#include <string.h>

#include "platform/platform.h"

const char16_t* platform_file_part(const char16_t* path)
{
    if (!path) return u"";
    const char16_t* part = path;
    for (const char16_t* p = path; *p; p++)
        if (platform_is_path_separator(*p)) part = p + 1;
    return part;
}

platform_result platform_folder_of(const char16_t* path, char16_t* folder, int capacity)
{
    if (!folder || capacity < 2) {
        if (folder && capacity > 0) folder[0] = 0;
        return platform_refused;
    }
    int last_separator = -1;
    for (int i = 0; path && path[i]; i++)
        if (platform_is_path_separator(path[i])) last_separator = i;
    if (last_separator <= 0) {
        folder[0] = u'.';
        folder[1] = 0;
        return platform_ok;
    }
    int n = last_separator;
    // "C:" alone names the drive's current folder, not its root (on Linux, where "C:" is a
    // plain folder, the added separator changes nothing).
    bool drive_root = n == 2 && path[1] == u':';
    if (n + (drive_root ? 1 : 0) > capacity - 1) {
        folder[0] = 0;
        return platform_refused;
    }
    memcpy(folder, path, (size_t)n * sizeof(char16_t));
    if (drive_root) folder[n++] = platform_path_separator;
    folder[n] = 0;
    return platform_ok;
}
