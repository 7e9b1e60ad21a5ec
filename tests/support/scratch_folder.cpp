#include "support/scratch_folder.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <system_error>

namespace fs = std::filesystem;

static std::atomic<unsigned> scratch_counter{0};

std::string make_scratch_folder(void)
{
    std::error_code error;
    fs::path base = fs::temp_directory_path(error);
    if (error) base = fs::path(".");
    std::random_device random;
    for (int attempt = 0; attempt < 100; attempt++) {
        std::ostringstream name;
        name << "velloq-test-" << random() << "-" << scratch_counter.fetch_add(1);
        fs::path folder = base / name.str();
        if (fs::create_directory(folder, error) && !error) return folder.u8string();
    }
    return std::string();
}

void remove_scratch_folder(const std::string& folder)
{
    if (folder.empty()) return;
    std::error_code error;
    fs::path root = fs::u8path(folder);
    for (auto it = fs::recursive_directory_iterator(root, error); !error && it != fs::recursive_directory_iterator();
         it.increment(error))
        fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add | fs::perm_options::nofollow, error);
    fs::remove_all(root, error);
}

std::u16string utf16_path(const std::string& path) { return fs::u8path(path).u16string(); }

std::string read_text_file(const std::string& path)
{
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
    std::error_code error;
    return fs::exists(fs::u8path(path), error);
}

std::vector<std::string> folder_entries(const std::string& folder)
{
    std::vector<std::string> names;
    std::error_code error;
    for (auto it = fs::directory_iterator(fs::u8path(folder), error); !error && it != fs::directory_iterator();
         it.increment(error))
        names.push_back(it->path().filename().u8string());
    std::sort(names.begin(), names.end());
    return names;
}
