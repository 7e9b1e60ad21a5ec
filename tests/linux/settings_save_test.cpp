// Saving the settings as the configure hook does: one file takes all four values or keeps
// what it had, and the file stays where the library was at start-up wherever the process goes
// afterwards.
#include <gtest/gtest.h>
#include <dlfcn.h>
#include <link.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/plugin_record.h"
#include "settings/settings_file.h"
#include "support/library_handle.h"
#include "support/scratch_folder.h"
#include "support/settings_checks.h"
#include "support/test_files.h"
#include "support/user_settings_folder.h"
#include "plugin/plugin_entry.h"

namespace {

namespace fs = std::filesystem;

const char* const all_four = "[velloq]\r\ninterpolation=2\r\nseparation=50\r\namiga_filter=1\r\nplay_all=1\r\n";
const char* const nearest_50_on_on = "[velloq]\r\ninterpolation=0\r\nseparation=50\r\namiga_filter=1\r\nplay_all=1\r\n";

// Saves in a child process that may write files of at most size_limit bytes, as on a disk
// with only that much room: 0 when the save failed and named the files in tried, 1 when it
// did anything else, 2 when the child could not be set up.
int save_with_room_for(rlim_t size_limit, const std::u16string& tried_expected)
{
    pid_t child = fork();
    if (child < 0) return 2;
    if (child == 0) {
        signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails instead of ending the process
        struct rlimit limit;
        if (getrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(2);
        limit.rlim_cur = size_limit;
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(2);
        char16_t tried[2048];
        settings_save_result saved = save_current_settings(tried, 2048);
        _exit(saved == settings_not_saved && std::u16string(tried) == tried_expected ? 0 : 1);
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return 2;
    return WEXITSTATUS(status);
}

struct SettingsSave : ::testing::Test {
    scratch_folder scratch;
    std::string lib_folder, beside, user_folder, user_ini;
    void* library = nullptr;
    std::unique_ptr<user_settings_folder_guard> user_settings;
    void SetUp() override
    {
        ASSERT_FALSE(scratch.path.empty());
        lib_folder = scratch.file("lib");
        ASSERT_TRUE(fs::create_directory(fs::u8path(lib_folder)));
        library = load_library_copy(VELLOQ_PLUGIN_FILE, lib_folder, "in_velloq.so");
        ASSERT_NE(library, nullptr);
        beside = lib_folder + "/velloq.ini";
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
    void start(void* instance)
    {
        the_plugin.instance = instance;
        EXPECT_EQ(the_plugin.init(), 0);
        the_plugin.quit();
    }
};

// The disk holds too little for the new file: the save fails, names both files and leaves
// every file (and folder) as it was, so that the next start still reads the user's values.
// Once there is room again, one save writes all four values.
TEST_F(SettingsSave, ASaveWithoutRoomForTheWholeFileChangesNoFile)
{
    const struct {
        const char* what;
        const char* before;  // the file beside the library
        mode_t mode;
        player_settings read_at_start;
        const std::string* saved_to;
    } cases[] = {
        // A protected install: the user's own file takes the settings.
        {"read-only beside the library", all_four, 0444, {2, 50, 1, 1}, &user_ini},
        // The file beside the library is rewritten in place and must not stop after a key.
        {"writable beside the library", "[velloq]\r\ninterpolation=1\r\n", 0644, {1, 100, 0, 0}, &beside},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(fs::u8path(user_folder));
        fs::remove(fs::u8path(beside));
        ASSERT_TRUE(write_text_file(beside, c.before));
        ASSERT_EQ(chmod(beside.c_str(), c.mode), 0);
        start(library);
        expect_current(c.read_at_start);

        set_current({0, 50, 1, 1});  // nearest, 50%, filter and play-all
        std::u16string both = utf16_path(beside) + u"\n" + utf16_path(user_ini);
        EXPECT_EQ(save_with_room_for(30, both), 0);
        EXPECT_EQ(read_text_file(beside), c.before);
        EXPECT_FALSE(fs::exists(fs::u8path(user_folder))) << "the save left a folder or file of the user's";
        EXPECT_EQ(folder_entries(lib_folder), (std::vector<std::string>{"in_velloq.so", "velloq.ini"}));
        start(library);
        expect_current(c.read_at_start);

        set_current({0, 50, 1, 1});
        EXPECT_EQ(save_with_room_for(4096, u""), 1) << "with room for the file, the save succeeds";
        EXPECT_EQ(read_text_file(*c.saved_to), nearest_50_on_on);
        start(library);
        expect_current({0, 50, 1, 1});
    }
}

// The user's folders were there, empty, before a save that fails for want of room: the save
// takes away only what it made, so they stay.
TEST_F(SettingsSave, AFailedSaveKeepsTheUsersFoldersThatWereThere)
{
    ASSERT_TRUE(write_text_file(beside, all_four));
    ASSERT_EQ(chmod(beside.c_str(), 0444), 0);
    const fs::path own = fs::u8path(user_folder) / "velloq";
    ASSERT_TRUE(fs::create_directories(own));
    start(library);

    set_current({0, 50, 1, 1});
    EXPECT_EQ(save_with_room_for(30, utf16_path(beside) + u"\n" + utf16_path(user_ini)), 0);
    EXPECT_TRUE(fs::is_directory(own)) << "the save took away a folder it had not made";
    EXPECT_TRUE(folder_entries(own.string()).empty());
    EXPECT_EQ(read_text_file(beside), all_four);
}

// Puts the process back into the folder it was in when the test began.
struct folder_return {
    fs::path start = fs::current_path();
    ~folder_return() { fs::current_path(start); }
};

// The player loads the library by a relative name; later a load enters a module's folder.
// The settings file stays beside the library, named by its full path.
TEST_F(SettingsSave, ALibraryLoadedByARelativeNameKeepsItsFileWhereverTheProcessGoes)
{
    // A library file of its own: the fixture's copy is loaded by its full name already.
    const std::string plug = scratch.file("plug");
    ASSERT_TRUE(fs::create_directory(fs::u8path(plug)));
    ASSERT_TRUE(fs::copy_file(fs::u8path(VELLOQ_PLUGIN_FILE), fs::u8path(plug + "/in_velloq.so")));
    folder_return back;
    fs::current_path(fs::u8path(scratch.path));
    void* relative = dlopen("plug/in_velloq.so", RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(relative, nullptr) << dlerror();
    struct link_map* map = nullptr;
    ASSERT_EQ(dlinfo(relative, RTLD_DI_LINKMAP, &map), 0);
    ASSERT_EQ(std::string(map->l_name), "plug/in_velloq.so") << "the name must be kept as given";
    start(relative);

    char16_t path[1024];
    settings_ini_path(path, 1024);
    fs::path named(std::u16string(path).c_str());
    EXPECT_TRUE(named.is_absolute()) << named;
    EXPECT_EQ(named.filename(), "velloq.ini");
    EXPECT_TRUE(fs::equivalent(named.parent_path(), fs::u8path(plug))) << named;

    // A module's folder with a plug folder of its own, where the relative name would lead.
    ASSERT_TRUE(fs::create_directories(fs::u8path(scratch.file("music/plug"))));
    fs::current_path(fs::u8path(scratch.file("music")));
    set_current({2, 50, 1, 1});
    EXPECT_EQ(save_current_settings(nullptr, 0), settings_saved);
    EXPECT_EQ(read_text_file(plug + "/velloq.ini"), all_four);
    EXPECT_TRUE(folder_entries(scratch.file("music/plug")).empty());
    EXPECT_EQ(folder_entries(plug), (std::vector<std::string>{"in_velloq.so", "velloq.ini"}));

    // Reading goes to the same file.
    set_current({1, 100, 0, 0});
    load_settings();
    expect_current({2, 50, 1, 1});
    the_plugin.instance = nullptr;
    dlclose(relative);
}

}  // namespace
