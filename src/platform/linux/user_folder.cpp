// The user's own settings folder on Linux, and the folder and file checks that go with it.
#include <errno.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/settings_path.h"
#include "base/text16.h"
#include "platform/platform.h"

int platform_user_settings_folder(char16_t* buffer, int capacity)
{
    return xdg_config_folder(getenv("XDG_CONFIG_HOME"), getenv("HOME"), buffer, capacity);
}

platform_folder_result platform_make_folder(const char16_t* path)
{
    if (!path || !path[0]) return platform_folder_not_made;
    char* name = text16_to_utf8_copy(path);
    if (!name) return platform_folder_not_made;
    // Settings are the user's alone.
    int made = mkdir(name, 0700) == 0;
    int there = made || errno == EEXIST;
    struct stat info;
    platform_folder_result result = platform_folder_not_made;
    if (there && stat(name, &info) == 0 && S_ISDIR(info.st_mode))
        result = made ? platform_folder_made : platform_folder_was_there;
    free(name);
    return result;
}

int platform_remove_empty_folder(const char16_t* path)
{
    if (!path || !path[0]) return -1;
    char* name = text16_to_utf8_copy(path);
    if (!name) return -1;
    int result = rmdir(name) == 0 ? 0 : -1;  // a folder that is not empty stays
    free(name);
    return result;
}

int platform_file_exists(const char16_t* path)
{
    if (!path || !path[0]) return 0;
    char* name = text16_to_utf8_copy(path);
    if (!name) return 0;
    struct stat info;
    int exists = stat(name, &info) == 0 && S_ISREG(info.st_mode);
    free(name);
    return exists;
}
