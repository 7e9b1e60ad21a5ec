#include "support/scratch_folder.h"

#include "support/test_folder.h"

scratch_folder::scratch_folder()
{
    path = writer_path(make_test_folder("playback"));
}

scratch_folder::~scratch_folder()
{
    if (!path.empty()) remove_test_folder(std::filesystem::path(path));
}

std::u16string to_u16(const std::string& path)
{
    return u16_path(std::filesystem::path(path));
}
