// Names that are not regular files (FIFOs, folders, devices) are refused by every hook that
// reads a file, at once: the player asks from its window thread, so a wait there freezes it.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "platform/platform.h"
#include "support/special_file_checks.h"

namespace fs = std::filesystem;

namespace {

using SpecialFile = SpecialFileTest;

TEST_F(SpecialFile, AModuleFileIsStillRead)
{
    expect_read(module_file("tune.med"));
    // Through a symbolic link the file is still a regular one.
    fs::path link = folder / "link.med";
    fs::create_symlink(folder / "tune.med", link);
    expect_read(u16_path(link));
}

TEST_F(SpecialFile, AFifoIsRefusedWithoutWaitingForAWriter)
{
    fs::path fifo = folder / "pipe.med";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    expect_refused(fifo);
    // Also behind a symbolic link, whose name says nothing.
    fs::path link = folder / "link.mmd1";
    fs::create_symlink(fifo, link);
    expect_refused(link);
}

TEST_F(SpecialFile, AFolderIsRefused)
{
    fs::path named = folder / "folder.med";
    ASSERT_TRUE(fs::create_directory(named));
    expect_refused(named);
}

TEST_F(SpecialFile, DevicesAreRefused)
{
    // /dev/zero would answer any read, for ever; /dev/null gives nothing.
    for (const char* device : {"/dev/zero", "/dev/null", "/dev/urandom"}) {
        SCOPED_TRACE(device);
        if (access(device, R_OK) != 0) continue;
        expect_refused(device);
    }
}

TEST_F(SpecialFile, TheOpenRefusesWhatIsNotARegularFile)
{
    fs::path fifo = folder / "open.med";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    for (const fs::path& path : {fifo, folder, fs::path("/dev/zero")}) {
        std::u16string name = u16_path(path);
        auto refused = std::make_shared<bool>(false);
        ASSERT_TRUE(ends_within([name, refused] {
            FILE* file = platform_open_read(name.c_str());
            *refused = file == nullptr;
            if (file) fclose(file);
        }, 2000)) << path;
        EXPECT_TRUE(*refused) << path;
    }
}

}  // namespace
