// The user's own settings folder on Linux, and the folder and file checks that go with it.
#include <errno.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/settings_path.h"
#include "base/text16.h"
#include "platform/linux/error_result.h"
#include "platform/platform.h"

// Neither variable needs to be set: getenv's null goes on to xdg_config_folder, and a false answer
// from it becomes a refusal.
platform_result platform_user_settings_folder(char16_t* buffer, int capacity)
{
    if (!buffer || capacity < 1) return platform_refused;
    return xdg_config_folder(getenv("XDG_CONFIG_HOME"), getenv("HOME"), buffer, capacity) ? platform_ok
                                                                                              : platform_refused;
}

// On refused arguments made is left untouched. Otherwise it starts false and turns true only when
// mkdir itself succeeded, so a caller can later remove exactly the folder it created.
platform_result platform_make_folder(const char16_t* path, bool* made)
{
    if (!path || !path[0] || !made) return platform_refused;
    *made = false;
    char* name = text16_to_utf8_copy(path);
    if (!name) return platform_refused;
    // Settings are the user's alone.
    bool new_one = mkdir(name, 0700) == 0;
    // EEXIST passes for the moment, since a folder, a plain file or a link may hold the name; the
    // stat below tells them apart. It follows links, so a link to a folder counts as one.
    platform_result result = new_one || errno == EEXIST ? platform_ok : linux_error_result(errno);
    struct stat info;
    if (result == platform_ok && (stat(name, &info) != 0 || !S_ISDIR(info.st_mode)))
        result = platform_refused;  // something else has that name
    free(name);
    *made = result == platform_ok && new_one;
    return result;
}

platform_result platform_remove_empty_folder(const char16_t* path)
{
    if (!path || !path[0]) return platform_refused;
    char* name = text16_to_utf8_copy(path);
    if (!name) return platform_refused;
    // A folder that is not empty stays.
    platform_result result = rmdir(name) == 0 ? platform_ok : linux_error_result(errno);
    // The result already holds what errno said, so freeing the name cannot disturb it.
    free(name);
    return result;
}

bool platform_file_exists(const char16_t* path)
{
    if (!path || !path[0]) return false;
    char* name = text16_to_utf8_copy(path);
    if (!name) return false;
    struct stat info;
    // Links are followed, so one that leads nowhere counts as absent, and so does a file that stat
    // cannot reach.
    bool exists = stat(name, &info) == 0 && S_ISREG(info.st_mode);
    free(name);
    return exists;
}
