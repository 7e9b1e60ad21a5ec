// The plug-in library on Linux: the UTF-16 path as UTF-8, loaded with dlopen.
#include <dlfcn.h>
#include <stdio.h>
#include <string.h>

#include "base/text16.h"
#include "sim_player.h"

void* sim_library_open(const char16_t* path, char* error, int error_capacity)
{
    char name[3 * sim_path_capacity + 3] = "./";  // dlopen searches the library path for a bare name
    int bytes = text16_to_utf8(path, name + 2, (int)sizeof name - 2);
    if (bytes < 0 || bytes >= (int)sizeof name - 2) {
        snprintf(error, (size_t)error_capacity, "the plug-in's path is not valid Unicode text, or too long");
        return nullptr;
    }
    const char* file = strchr(name + 2, '/') ? name + 2 : name;
    void* library = dlopen(file, RTLD_NOW | RTLD_LOCAL);
    if (!library) snprintf(error, (size_t)error_capacity, "%s", dlerror());
    return library;
}

void* sim_library_symbol(void* library, const char* name) { return dlsym(library, name); }
void sim_library_close(void* library) { dlclose(library); }
