#include "support/scratch_folder.h"

#include <filesystem>
#include <random>
#include <system_error>

scratch_folder::scratch_folder()
{
    std::error_code error;
    auto base = std::filesystem::temp_directory_path(error);
    if (error) return;
    std::random_device seed;
    for (int attempt = 0; attempt < 16; attempt++) {
        auto candidate = base / ("velloq-test-" + std::to_string(seed()));
        if (std::filesystem::create_directory(candidate, error)) {
            path = candidate.string();
            return;
        }
    }
}

scratch_folder::~scratch_folder()
{
    if (path.empty()) return;
    std::error_code error;
    std::filesystem::remove_all(path, error);
}

std::u16string to_u16(const std::string& text)
{
    std::u16string out;
    for (unsigned char c : text) out.push_back((char16_t)c);  // temp paths are plain ASCII
    return out;
}
