// Names that are not regular files (FIFOs, folders, devices) are refused by every hook that
// reads a file, at once: the player asks from its window thread, so a wait there freezes it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "base/plugin_record.h"
#include "platform/platform.h"
#include "settings/settings_file.h"
#include "support/library_handle.h"
#include "support/settings_checks.h"
#include "support/special_file_checks.h"
#include "support/user_settings_folder.h"
#include "plugin/plugin_entry.h"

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
            FILE* file = nullptr;
            *refused = platform_open_read(name.c_str(), &file) == platform_refused && file == nullptr;
            if (file) fclose(file);
        }, 2000)) << path;
        EXPECT_TRUE(*refused) << path;
    }
}

// A MED song file names its instruments' files, which libxmp looks up beside the module. One
// that is a FIFO, a device or a link to one is never opened: the module is refused at once.
TEST_F(SpecialFile, AnInstrumentFileThatIsNotARegularFileIsNeverOpened)
{
    ASSERT_EQ(mkfifo((folder / "pipe").c_str(), 0600), 0);
    const struct {
        med_format format;
        const char* instrument;  // the name the module gives
        const char* on_disk;     // what lies in the module's folder under that name
        const char* target;      // a link to this; the FIFO itself when null
    } cases[] = {
        {med_format_med2, "wave", "wave", nullptr},
        {med_format_med2, "Wave  ", "WAVE", nullptr},        // any case; trailing spaces dropped
        {med_format_med2, "sub\\wave", "sub/wave", nullptr},  // folders by backslash or colon
        {med_format_med2, "sub:wave", "sub/wave", nullptr},
        {med_format_med2, "zero", "zero", "/dev/zero"},
        {med_format_med3, "wave", "wave", nullptr},
        {med_format_med4, "wave", "wave", nullptr},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.instrument);
        fs::path here = folder / ("m" + std::to_string(n++));
        fs::create_directories((here / c.on_disk).parent_path());
        fs::create_symlink(c.target ? fs::path(c.target) : folder / "pipe", here / c.on_disk);
        med_module_design plan;
        plan.format = c.format;
        plan.external_samples = true;
        plan.instrument_name = c.instrument;
        ASSERT_TRUE(write_med_file(writer_path(here / "song.med"), plan));
        std::u16string path = u16_path(here / "song.med");
        auto got = std::make_shared<file_hook_answers>();
        bool answered = ends_within([got, path] { *got = ask_file_hooks(path); }, 5000);
        if (!answered) {
            // Lets the waiting open go, so that the other cases are asked.
            int writer = open((folder / "pipe").c_str(), O_WRONLY | O_NONBLOCK);
            if (writer >= 0) close(writer);
        }
        ASSERT_TRUE(answered) << "a hook is still waiting";
        EXPECT_EQ(got->recognized, 1);
        EXPECT_EQ(got->length, -1);
        EXPECT_TRUE(got->title == u"song.med");
        EXPECT_EQ(got->played, -1);
    }
}

// A FIFO named velloq.ini, beside the library or in the user's folder, or a link to one: the
// init hook reads the defaults at once and a save goes elsewhere instead of waiting.
TEST(SpecialSettingsFile, AFifoSettingsFileIsAnsweredAtOnce)
{
    fs::path folder = make_test_folder("fifo-settings");
    ASSERT_FALSE(folder.empty());
    void* library = load_library_copy(VELLOQ_PLUGIN_FILE, folder.string(), "in_velloq.so");
    ASSERT_NE(library, nullptr);
    the_plugin.instance = library;
    note_library_path(library);
    {
        user_settings_folder_guard user((folder / "user").string());
        ASSERT_TRUE(fs::create_directories(folder / "user" / "velloq"));
        ASSERT_EQ(mkfifo((folder / "pipe").c_str(), 0600), 0);
        const struct {
            const char* what;
            fs::path beside, user;  // empty: no such file
        } cases[] = {
            {"beside the library", folder / "pipe", {}},
            {"in the user's folder", {}, folder / "pipe"},
            {"both", folder / "pipe", folder / "pipe"},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.what);
            for (const fs::path& file : {folder / "velloq.ini", folder / "user" / "velloq" / "velloq.ini"})
                fs::remove(file);
            if (!c.beside.empty()) fs::create_symlink(c.beside, folder / "velloq.ini");
            if (!c.user.empty()) fs::create_symlink(c.user, folder / "user" / "velloq" / "velloq.ini");
            set_current({2, 50, 1, 1});
            // The defaults are read, and nothing waits; what is left behind must outlive the test.
            static std::atomic<int> answered{0};
            answered.store(0);
            ASSERT_TRUE(ends_within([] {
                the_plugin.init();
                answered.store(1);
            }, 1000)) << "the init hook is still waiting";
            EXPECT_EQ(answered.load(), 1);
            expect_current({1, 100, 0, 0});
            the_plugin.quit();
            set_current({2, 50, 1, 1});
            static std::atomic<int> saved{7};
            ASSERT_TRUE(ends_within([] { saved.store(save_current_settings(nullptr, 0)); }, 1000))
                << "the save is still waiting";
            EXPECT_EQ(saved.load(), c.beside.empty() || c.user.empty() ? settings_saved : settings_not_saved);
        }
        EXPECT_EQ(fs::status(folder / "pipe").type(), fs::file_type::fifo);
    }
    the_plugin.instance = nullptr;
    note_library_path(nullptr);
    unload_library(library);
    set_current({1, 100, 0, 0});
    remove_test_folder(folder);
}

}  // namespace
