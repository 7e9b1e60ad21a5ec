// Where libxmp looks for the instrument files a module names, on Linux: the module's folder
// is handed to libxmp by name, so a load never moves the process, and every name is looked at
// before the load, since libxmp opens what it finds with a plain fopen that a FIFO holds up.
#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/text16.h"
#include "platform/platform.h"

platform_result platform_instrument_folder(const char16_t* folder, char** named)
{
    if (!named) return platform_refused;
    // File names are bytes here, and every folder that reached us as UTF-16 was UTF-8 before.
    *named = folder ? text16_to_utf8_copy(folder) : nullptr;
    return *named ? platform_ok : platform_refused;
}

// What fopen would meet behind the name: a link counts as what it leads to.
static bool is_special_at(int folder, const char* name)
{
    struct stat facts;
    if (fstatat(folder, name, &facts, 0) != 0) return false;
    return !S_ISREG(facts.st_mode) && !S_ISDIR(facts.st_mode);
}

bool platform_names_special_file(const char16_t* folder, const char* name)
{
    if (!folder || !name || !name[0]) return false;
    char* base = text16_to_utf8_copy(folder);
    if (!base) return false;
    // The name's own folders are taken as written; its last part in any letter case.
    const char* last = strrchr(name, '/');
    size_t inner = last ? (size_t)(last - name) : 0;
    size_t base_length = strlen(base);
    char* where = (char*)malloc(base_length + inner + 2);
    bool special = false;
    if (where) {
        memcpy(where, base, base_length);
        where[base_length] = '/';
        memcpy(where + base_length + 1, name, inner);
        where[base_length + 1 + inner] = 0;
        const char* part = last ? last + 1 : name;
        // A folder that may be searched but not listed still gives the exact name.
        int handle = open(where, O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (handle >= 0) {
            special = is_special_at(handle, part);
            int readable = special ? -1 : openat(handle, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            DIR* listing = readable >= 0 ? fdopendir(readable) : nullptr;
            if (!listing && readable >= 0) close(readable);
            for (struct dirent* entry; listing && !special && (entry = readdir(listing)) != nullptr;)
                if (strcasecmp(entry->d_name, part) == 0) special = is_special_at(handle, entry->d_name);
            if (listing) closedir(listing);
            close(handle);
        }
        free(where);
    }
    free(base);
    return special;
}
