// The plug-in library on Linux: the UTF-16 path as UTF-8, loaded with dlopen.
#include <dlfcn.h>
#include <stdio.h>
#include <string.h>

#include "sim_player.h"

void* sim_library_open(const char16_t* path, char* error, int error_capacity)
{
    char name[3 * sim_path_capacity + 3] = "./";  // dlopen searches the library path for a bare name
    int at = 2;
    for (const char16_t* p = path; *p && at < (int)sizeof name - 4; p++) {
        unsigned c = *p;
        if (c >= 0xD800 && c <= 0xDBFF && p[1] >= 0xDC00 && p[1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (unsigned)(p[1] - 0xDC00);
            p++;
        }
        if (c < 0x80) {
            name[at++] = (char)c;
        } else if (c < 0x800) {
            name[at++] = (char)(0xC0 | (c >> 6));
            name[at++] = (char)(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            name[at++] = (char)(0xE0 | (c >> 12));
            name[at++] = (char)(0x80 | ((c >> 6) & 0x3F));
            name[at++] = (char)(0x80 | (c & 0x3F));
        } else {
            name[at++] = (char)(0xF0 | (c >> 18));
            name[at++] = (char)(0x80 | ((c >> 12) & 0x3F));
            name[at++] = (char)(0x80 | ((c >> 6) & 0x3F));
            name[at++] = (char)(0x80 | (c & 0x3F));
        }
    }
    name[at] = 0;
    const char* file = strchr(name + 2, '/') ? name + 2 : name;
    void* library = dlopen(file, RTLD_NOW | RTLD_LOCAL);
    if (!library) snprintf(error, (size_t)error_capacity, "%s", dlerror());
    return library;
}

void* sim_library_symbol(void* library, const char* name) { return dlsym(library, name); }
void sim_library_close(void* library) { dlclose(library); }
