// Plain file access by UTF-8 name for tests that look at what the plug-in wrote.
#pragma once
#include <string>
#include <vector>

// The path as UTF-16, the way the plug-in takes paths.
std::u16string utf16_path(const std::string& path);
std::string read_text_file(const std::string& path);  // empty when absent
bool write_text_file(const std::string& path, const std::string& text);
bool file_exists(const std::string& path);
std::vector<std::string> folder_entries(const std::string& folder);  // names, sorted
