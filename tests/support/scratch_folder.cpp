/*
 * Ties a fresh temporary folder to an object's lifetime, with nothing removed when creation
 * failed.
 */
#include "support/scratch_folder.h"

#include "support/test_folder.h"

scratch_folder::scratch_folder() : path(writer_path(make_test_folder("scratch"))) {}

scratch_folder::~scratch_folder()
{
    if (!path.empty()) remove_test_folder(std::filesystem::u8path(path));
}
