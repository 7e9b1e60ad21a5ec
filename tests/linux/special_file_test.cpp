// Names that are not regular files (FIFOs, folders, devices) are refused by every hook that
// reads a file, at once: the player asks from its window thread, so a wait there freezes it.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "module/med_header.h"
#include "platform/platform.h"
#include "support/med_writer.h"
#include "support/special_file_checks.h"

namespace fs = std::filesystem;

namespace {

using SpecialFile = SpecialFileTest;

TEST_F(SpecialFile, AModuleFileIsStillRead)
{
    fs::path file = folder / "tune.med";
    ASSERT_TRUE(write_med_file(writer_path(file), med_design_with_song_lengths(med_format_mmd2, {1000})));
    std::u16string path = u16_path(file);
    file_hook_answers got = ask_file_hooks(path);
    EXPECT_EQ(got.recognized, 1);
    EXPECT_EQ(got.probed, 0);
    EXPECT_GT(got.length, 0);
    EXPECT_EQ(got.played, 0);

    // Through a symbolic link the file is still a regular one.
    fs::path link = folder / "link.med";
    fs::create_symlink(file, link);
    EXPECT_EQ(recognize_file(u16_path(link).c_str()), 1);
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
