#include "support/test_folder.h"

#include <atomic>
#include <random>

namespace fs = std::filesystem;

fs::path make_test_folder(const char* tag)
{
    static std::atomic<unsigned> serial{0};
    std::error_code error;
    fs::path base = fs::temp_directory_path(error);
    if (error) return {};
    std::random_device entropy;
    for (int attempt = 0; attempt < 16; attempt++) {
        std::string name = std::string("velloq-") + (tag ? tag : "test") + "-" + std::to_string(entropy()) + "-" +
                           std::to_string(serial.fetch_add(1));
        fs::path folder = base / name;
        if (fs::create_directory(folder, error) && !error) return fs::canonical(folder, error);
    }
    return {};
}

void remove_test_folder(const fs::path& folder)
{
    if (folder.empty()) return;
    std::error_code error;
    fs::remove_all(folder, error);
}

std::u16string u16_path(const fs::path& path)
{
    return path.u16string();
}

std::string writer_path(const fs::path& path)
{
    return path.string();
}
