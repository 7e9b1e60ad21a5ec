// Loading a shared library as the player loads the plug-in, for an instance handle whose file
// lies in a test's own folder.
#pragma once
#include <string>

// Copies the library file into folder under file_name and loads the copy; null on failure.
void* load_library_copy(const std::string& library_file, const std::string& folder, const std::string& file_name);
void unload_library(void* handle);
