// Test support: fresh temporary folders, and paths in the forms the plug-in and the module
// writer take (UTF-16 for the plug-in, the writer's narrow form).
#pragma once
#include <filesystem>
#include <string>
#include <vector>

// Creates a new, empty folder under the system's temporary folder; empty path on failure.
std::filesystem::path make_test_folder(const char* tag);
// Removes the folder and everything in it; errors are ignored.
void remove_test_folder(const std::filesystem::path& folder);
// The path as UTF-16 text, the way the player hands paths to the plug-in.
std::u16string u16_path(const std::filesystem::path& path);
// The path as the module writer takes it.
std::string writer_path(const std::filesystem::path& path);
// The names of what a folder holds, sorted; none when it cannot be read.
std::vector<std::string> names_in(const std::filesystem::path& folder);
