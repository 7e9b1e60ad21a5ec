// Where the settings file is found, and what the init hook reads from it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "host/plugin_record.h"
#include "support/settings_checks.h"
#include "platform/platform.h"
#include "settings/player_settings.h"
#include "settings/settings_file.h"
#include "support/library_handle.h"
#include "support/scratch_folder.h"
#include "support/test_files.h"

namespace {

namespace fs = std::filesystem;

struct SettingsFile : ::testing::Test {
    scratch_folder scratch;
    void* library = nullptr;
    std::string ini;
    void SetUp() override
    {
        ASSERT_FALSE(scratch.path.empty());
        // The library's file name is not the INI file's: the name is fixed.
        library = load_library_copy(VELLOQ_PLUGIN_FILE, scratch.path, "x_plugin_copy.dll");
        ASSERT_NE(library, nullptr);
        the_plugin.instance = library;
        ini = scratch.file("velloq.ini");
    }
    void TearDown() override
    {
        the_plugin.instance = nullptr;
        unload_library(library);
        set_current({1, 100, 0, 0});
    }
    std::u16string ini_path(int capacity = 260)
    {
        std::u16string buffer((size_t)capacity, u'#');
        settings_ini_path(&buffer[0], capacity);
        return std::u16string(buffer.c_str());
    }
};

TEST_F(SettingsFile, TheFileLiesBesideTheLibraryUnderAFixedName)
{
    std::u16string path = ini_path();
    const std::u16string tail = std::u16string(1, platform_path_separator) + u"velloq.ini";
    ASSERT_GT(path.size(), tail.size());
    EXPECT_EQ(path.substr(path.size() - tail.size()), tail);
    fs::path folder = fs::path(path).parent_path();
    EXPECT_TRUE(fs::equivalent(folder, fs::u8path(scratch.path)));
}

TEST_F(SettingsFile, NoInstanceOrNoRoomGivesNoPath)
{
    std::u16string full = ini_path();
    EXPECT_EQ(ini_path((int)full.size() + 1), full);  // just fits
    EXPECT_EQ(ini_path((int)full.size()), u"");     // a cut path would name another file
    EXPECT_EQ(ini_path(1), u"");
    the_plugin.instance = nullptr;
    EXPECT_EQ(ini_path(), u"");
    settings_ini_path(nullptr, 260);  // nothing to write into: nothing happens
}

TEST_F(SettingsFile, InitReadsTheFourKeysAndClampsThem)
{
    struct init_case {
        const char* content;  // null: no file
        player_settings expected;
    };
    const init_case cases[] = {
        {nullptr, {1, 100, 0, 0}},
        {"", {1, 100, 0, 0}},
        {"[velloq]\r\ninterpolation=9\r\nseparation=250\r\namiga_filter=7\r\n", {2, 100, 1, 0}},
        {"[velloq]\r\ninterpolation=-3\r\nseparation=-1\r\namiga_filter=0\r\nplay_all=5\r\n", {0, 0, 0, 1}},
        {"[velloq]\r\nplay_all=1\r\n", {1, 100, 0, 1}},
        {"[velloq]\r\nseparation=80\r\n", {1, 80, 0, 0}},
        {"[velloq]\r\ninterpolation=abc\r\nseparation=x50\r\namiga_filter=yes\r\nplay_all=on\r\n", {0, 0, 0, 0}},
        {"[velloq]\r\ninterpolation=2nd\r\nseparation= 70 %\r\n", {2, 70, 0, 0}},
        {"[other]\r\ninterpolation=0\r\nseparation=0\r\n", {1, 100, 0, 0}},
        {"[VELLOQ]\r\nInterpolation=0\r\nSEPARATION=50\r\n", {0, 50, 0, 0}},
        {"; comment\r\n[velloq]\r\nplay_all=1\r\n[more]\r\nplay_all=0\r\n", {1, 100, 0, 1}},
    };
    for (const init_case& c : cases) {
        SCOPED_TRACE(c.content ? c.content : "(no file)");
        fs::remove(fs::u8path(ini));
        if (c.content) {
            ASSERT_TRUE(write_text_file(ini, c.content));
        }
        set_current({2, 50, 1, 1});  // whatever was there before
        EXPECT_EQ(the_plugin.init(), 0);
        player_settings now = copy_current_settings();
        EXPECT_EQ(now.interpolation, c.expected.interpolation);
        EXPECT_EQ(now.separation, c.expected.separation);
        EXPECT_EQ(now.amiga_filter, c.expected.amiga_filter);
        EXPECT_EQ(now.play_all, c.expected.play_all);
        the_plugin.quit();
        if (c.content) {
            EXPECT_EQ(read_text_file(ini), c.content);  // reading writes nothing
        } else {
            EXPECT_FALSE(file_exists(ini));
        }
    }
}

TEST_F(SettingsFile, WithoutAPathInitTakesTheDefaults)
{
    ASSERT_TRUE(write_text_file(ini, "[velloq]\r\ninterpolation=0\r\n"));
    the_plugin.instance = nullptr;
    set_current({2, 50, 1, 1});
    EXPECT_EQ(the_plugin.init(), 0);
    player_settings now = copy_current_settings();
    EXPECT_EQ(now.interpolation, 1);
    EXPECT_EQ(now.separation, 100);
    EXPECT_EQ(now.amiga_filter, 0);
    EXPECT_EQ(now.play_all, 0);
    the_plugin.quit();
}

}  // namespace
