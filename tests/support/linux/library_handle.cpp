/*
 * Copies a library, overwriting an earlier copy, and opens it with dlopen from the chosen folder.
 */
#include "support/library_handle.h"

#include <dlfcn.h>

#include <filesystem>

void* load_library_copy(const std::string& library_file, const std::string& folder, const std::string& file_name)
{
    namespace fs = std::filesystem;
    std::error_code error;
    fs::path copy = fs::u8path(folder) / fs::u8path(file_name);
    fs::copy_file(fs::u8path(library_file), copy, fs::copy_options::overwrite_existing, error);
    if (error) return nullptr;
    // RTLD_NOW makes an unresolved function fail the load here instead of at its first call.
    return dlopen(copy.c_str(), RTLD_NOW | RTLD_LOCAL);
}

void unload_library(void* handle)
{
    if (handle) dlclose(handle);
}
