// The user's own settings folder on Linux, and the folder and file checks that go with it.
#include <errno.h>
#include <stdlib.h>
#include <sys/stat.h>

#include "base/settings_path.h"
#include "base/text16.h"
#include "platform/platform.h"

int platform_user_settings_folder(char16_t* buffer, int capacity)
{
    return xdg_config_folder(getenv("XDG_CONFIG_HOME"), getenv("HOME"), buffer, capacity);
}

int platform_make_folder(const char16_t* path)
{
    if (!path || !path[0]) return -1;
    char* name = text16_to_utf8_copy(path);
    if (!name) return -1;
    // Settings are the user's alone.
    int made = mkdir(name, 0700) == 0 || errno == EEXIST;
    struct stat info;
    int result = made && stat(name, &info) == 0 && S_ISDIR(info.st_mode) ? 0 : -1;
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
