// Test support: the fixture of the tests that hand the plug-in names that are not regular
// files. Header only, as it is made of test expectations that the test programs' own
// GoogleTest provides.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "module/load_result.h"
#include "support/bounded_call.h"
#include "support/file_hooks.h"
#include "support/med_writer.h"
#include "support/test_folder.h"
#include "support/sim_session.h"

struct SpecialFileTest : ::testing::Test {
    std::filesystem::path folder;
    void SetUp() override
    {
        folder = make_test_folder("special");
        ASSERT_FALSE(folder.empty());
        sim_session_install();
    }
    void TearDown() override
    {
        sim_session_uninstall();
        remove_test_folder(folder);
    }
    // Every hook answers within five seconds, with its refusal; the title is the file part.
    // A hook still waiting fails the test instead of hanging it.
    void expect_refused(const std::u16string& path, const std::u16string& file_part)
    {
        auto got = std::make_shared<file_hook_answers>();
        ASSERT_TRUE(ends_within([got, path] { *got = ask_file_hooks(path); }, 5000)) << "a hook is still waiting";
        EXPECT_EQ(got->recognized, 0);
        EXPECT_EQ(got->probed, -1);
        EXPECT_EQ(got->length, -1);
        EXPECT_TRUE(got->title == file_part);
        EXPECT_EQ(got->played, -1);
    }
    // A module the writer makes in the folder; its UTF-16 path.
    std::u16string module_file(const char* name)
    {
        std::filesystem::path file = folder / name;
        EXPECT_TRUE(write_med_file(writer_path(file), med_design_with_song_lengths(med_format_mmd2, {1000})));
        return u16_path(file);
    }
    // A module file is read by every hook as before: claimed, probed, described and played.
    void expect_read(const std::u16string& path)
    {
        file_hook_answers got = ask_file_hooks(path);
        EXPECT_EQ(got.recognized, 1);
        EXPECT_EQ(got.probed, load_ok);
        EXPECT_GT(got.length, 0);
        EXPECT_EQ(got.played, 0);
    }
    void expect_refused(const std::filesystem::path& file)
    {
        SCOPED_TRACE(file.string());
        expect_refused(u16_path(file), u16_path(file.filename()));
    }
};
