// Fresh folders for tests that make files, and plain file access by UTF-8 name.
#pragma once
#include <string>
#include <vector>

// Creates a new, empty folder under the system's temporary folder; its path in UTF-8.
std::string make_scratch_folder(void);
// Removes the folder with everything in it (read-only files included).
void remove_scratch_folder(const std::string& folder);
// The path as UTF-16, the way the plug-in takes paths.
std::u16string utf16_path(const std::string& path);
std::string read_text_file(const std::string& path);  // empty when absent
bool write_text_file(const std::string& path, const std::string& text);
bool file_exists(const std::string& path);
std::vector<std::string> folder_entries(const std::string& folder);  // names, sorted
