// Where the settings file is found, and what the init hook reads from it.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "base/plugin_record.h"
#include "support/settings_checks.h"
#include "platform/platform.h"
#include "settings/player_settings.h"
#include "settings/settings_file.h"
#include "support/library_handle.h"
#include "support/scratch_folder.h"
#include "support/test_files.h"
#include "support/user_settings_folder.h"
#include "plugin/plugin_entry.h"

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
        note_library_path(library);  // as the init hook does
        ini = scratch.file("velloq.ini");
        // The user's settings folder is the test's own, and not there yet.
        user_folder = scratch.file("user");
        user_ini = user_folder + "/velloq/velloq.ini";
        user_settings = std::make_unique<user_settings_folder_guard>(user_folder);
        ASSERT_TRUE(user_settings->active);
    }
    void TearDown() override
    {
        user_settings.reset();
        the_plugin.instance = nullptr;
        note_library_path(nullptr);
        unload_library(library);
        set_current({1, 100, 0, 0});
    }
    std::string user_folder, user_ini;
    std::unique_ptr<user_settings_folder_guard> user_settings;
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
    note_library_path(nullptr);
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

const char* const all_four = "[velloq]\r\ninterpolation=2\r\nseparation=50\r\namiga_filter=1\r\nplay_all=1\r\n";

TEST_F(SettingsFile, UserFileFollowsTheSystemsSettingsFolder)
{
    std::u16string path(1024, u'#');
    user_settings_path(&path[0], 1024);
    path = path.c_str();
    EXPECT_EQ(fs::path(path), fs::u8path(user_ini).make_preferred()) << std::string(path.begin(), path.end());
}

TEST_F(SettingsFile, SavedBesideTheLibraryWhileItsFolderTakesTheFile)
{
    set_current({2, 50, 1, 1});
    EXPECT_EQ(save_current_settings(nullptr, 0), settings_saved);
    EXPECT_EQ(read_text_file(ini), all_four);
    EXPECT_FALSE(fs::exists(fs::u8path(user_folder) / "velloq")) << "a user's file was made";
}

// A folder in the file's place makes every write beside the library fail, even for root.
TEST_F(SettingsFile, SettingsThatCannotBeWrittenBesideTheLibraryLandInTheUsersFileAndComeBack)
{
    ASSERT_TRUE(fs::create_directory(fs::u8path(ini)));
    set_current({2, 50, 1, 1});
    EXPECT_EQ(save_current_settings(nullptr, 0), settings_saved);
    EXPECT_EQ(read_text_file(user_ini), all_four);
    EXPECT_TRUE(fs::is_directory(fs::u8path(ini)));

    set_current({1, 100, 0, 0});
    EXPECT_EQ(the_plugin.init(), 0);
    expect_current({2, 50, 1, 1});
    the_plugin.quit();

    // From now on the user's file is read first and kept, even where the library's folder
    // could be written again.
    fs::remove(fs::u8path(ini));
    ASSERT_TRUE(write_text_file(ini, "[velloq]\r\ninterpolation=0\r\nseparation=0\r\n"));
    set_current({1, 70, 0, 1});
    EXPECT_EQ(save_current_settings(nullptr, 0), settings_saved);
    EXPECT_EQ(read_text_file(user_ini), "[velloq]\r\ninterpolation=1\r\nseparation=70\r\namiga_filter=0\r\nplay_all=1\r\n");
    EXPECT_EQ(read_text_file(ini), "[velloq]\r\ninterpolation=0\r\nseparation=0\r\n");
    set_current({2, 50, 1, 0});
    EXPECT_EQ(the_plugin.init(), 0);
    expect_current({1, 70, 0, 1});
    the_plugin.quit();
}

TEST_F(SettingsFile, NowhereToWriteIsAFailureThatNamesTheFilesTried)
{
    ASSERT_TRUE(fs::create_directory(fs::u8path(ini)));
    // The user's settings folder is a file: no folder can be made in it.
    ASSERT_TRUE(write_text_file(user_folder, "not a folder"));
    set_current({2, 50, 1, 1});
    char16_t tried[2048];
    EXPECT_EQ(save_current_settings(tried, 2048), settings_not_saved);
    EXPECT_EQ(std::u16string(tried), ini_path() + u"\n" + fs::u8path(user_ini).make_preferred().u16string());
    EXPECT_EQ(read_text_file(user_folder), "not a folder");
}

// Whatever keeps the file beside the library from being written, the user's file takes the
// settings: here there is no library path at all.
TEST_F(SettingsFile, WithoutALibraryPathTheUsersFileKeepsTheSettings)
{
    the_plugin.instance = nullptr;
    note_library_path(nullptr);
    set_current({2, 50, 1, 1});
    char16_t tried[16] = u"#";
    EXPECT_EQ(save_current_settings(tried, 16), settings_saved);
    EXPECT_EQ(read_text_file(user_ini), all_four);
    EXPECT_FALSE(file_exists(ini));
    set_current({1, 100, 0, 0});
    EXPECT_EQ(the_plugin.init(), 0);
    expect_current({2, 50, 1, 1});
    the_plugin.quit();
}

#ifndef _WIN32
// A library whose settings file beside it would need more than 259 units (the profile
// functions' limit) keeps its settings in the user's file, and reads them back from there.
TEST_F(SettingsFile, ALibraryAtALongPathKeepsItsSettingsInTheUsersFile)
{
    std::string deep = scratch.path + "/" + std::string(150, 'd');
    deep += "/" + std::string(260 - deep.size(), 'e');
    ASSERT_TRUE(fs::create_directories(fs::u8path(deep)));
    void* far_library = load_library_copy(VELLOQ_PLUGIN_FILE, deep, "in_velloq.so");
    ASSERT_NE(far_library, nullptr);
    the_plugin.instance = far_library;
    note_library_path(far_library);
    EXPECT_EQ(ini_path(), u"");
    set_current({2, 50, 1, 1});
    EXPECT_EQ(save_current_settings(nullptr, 0), settings_saved);
    EXPECT_EQ(read_text_file(user_ini), all_four);
    set_current({1, 100, 0, 0});
    EXPECT_EQ(the_plugin.init(), 0);
    expect_current({2, 50, 1, 1});
    the_plugin.quit();
    the_plugin.instance = library;
    note_library_path(library);
    unload_library(far_library);
}
#endif

}  // namespace
