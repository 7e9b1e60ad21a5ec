/*
 * Makes and removes the temporary folders tests work in, and converts their paths. A folder's name
 * joins a tag, a random number and a running serial; failure is reported as an empty path, which
 * removal accepts and ignores. On Windows removal walks the tree itself through long-form paths,
 * and elsewhere the standard library does it.
 */
#include "support/test_folder.h"

#include <algorithm>
#include <atomic>
#include <random>

#ifdef _WIN32
#include <windows.h>
#endif

namespace fs = std::filesystem;

fs::path make_test_folder(const char* tag)
{
    // Shared by all threads of the process, so two folders differ in name even if the random
    // numbers repeat.
    static std::atomic<unsigned> serial{0};
    std::error_code error;
    fs::path base = fs::temp_directory_path(error);
    if (error) return {};
    std::random_device entropy;
    for (int attempt = 0; attempt < 16; attempt++) {
        std::string name = std::string("velloq-") + (tag ? tag : "test") + "-" + std::to_string(entropy()) + "-" +
                           std::to_string(serial.fetch_add(1));
        fs::path folder = base / name;
        // create_directory returns false for a folder that already exists, which leads to another
        // attempt rather than sharing it.
        if (fs::create_directory(folder, error) && !error) return fs::canonical(folder, error);
    }
    return {};
}

#ifdef _WIN32
// Removes a folder and everything below it by its long form (\\?\...), which reaches past
// MAX_PATH where the standard library's removal gives up; errors are ignored.
static void remove_long_tree(const std::wstring& folder)
{
    WIN32_FIND_DATAW entry;
    HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &entry);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            std::wstring name = entry.cFileName;
            // These two entries are the folder itself and its parent; following them would recurse
            // without end or leave the tree.
            if (name == L"." || name == L"..") continue;
            std::wstring inside = folder + L"\\" + name;
            // A link to a folder carries the reparse attribute and is not entered, so the contents
            // of its target stay untouched.
            bool is_folder = (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
                             !(entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT);
            if (is_folder) {
                remove_long_tree(inside);
            } else {
                // DeleteFileW refuses a read-only file, so the attribute is cleared first.
                SetFileAttributesW(inside.c_str(), FILE_ATTRIBUTE_NORMAL);
                DeleteFileW(inside.c_str());
            }
        } while (FindNextFileW(search, &entry));
        FindClose(search);
    }
    // Only an empty folder can be removed, hence after its contents and after the search handle is
    // closed.
    RemoveDirectoryW(folder.c_str());
}
#endif

void remove_test_folder(const fs::path& folder)
{
    if (folder.empty()) return;
    std::error_code error;
#ifdef _WIN32
    // Tests build paths past MAX_PATH; only the long form reaches what lies below it.
    fs::path absolute = fs::absolute(folder, error).make_preferred();
    if (!error) {
        std::wstring native = absolute.native();
        // The prefix is added just once. Windows does not convert slashes in this form, which is
        // why make_preferred comes before it.
        if (native.rfind(L"\\\\?\\", 0) != 0) native = L"\\\\?\\" + native;
        remove_long_tree(native);
        return;
    }
#endif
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

std::vector<std::string> names_in(const fs::path& folder)
{
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}
