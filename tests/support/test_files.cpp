/*
 * Reads, writes and lists files for tests, turning UTF-8 names into native paths so that non-ASCII
 * names work on Windows too.
 */
#include "support/test_files.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

namespace fs = std::filesystem;

std::u16string utf16_path(const std::string& path) { return fs::u8path(path).u16string(); }

std::string read_text_file(const std::string& path)
{
    // Binary mode keeps line ends as they are on disk, so a test compares the exact bytes.
    std::ifstream in(fs::u8path(path), std::ios::binary);
    if (!in) return std::string();
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

bool write_text_file(const std::string& path, const std::string& text)
{
    std::ofstream out(fs::u8path(path), std::ios::binary | std::ios::trunc);
    out.write(text.data(), (std::streamsize)text.size());
    return (bool)out;
}

bool file_exists(const std::string& path)
{
    // With the error code, a failed lookup gives false instead of throwing.
    std::error_code error;
    return fs::exists(fs::u8path(path), error);
}

std::vector<std::string> folder_entries(const std::string& folder)
{
    std::vector<std::string> names;
    std::error_code error;
    // An error ends the walk, and the names gathered so far are returned.
    for (auto it = fs::directory_iterator(fs::u8path(folder), error); !error && it != fs::directory_iterator();
         it.increment(error))
        names.push_back(it->path().filename().u8string());
    std::sort(names.begin(), names.end());
    return names;
}
