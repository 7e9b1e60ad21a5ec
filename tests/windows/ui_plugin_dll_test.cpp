// in_velloq.dll as the player uses it: the record from its export, the settings dialog writing
// the file beside the library, and the info box switching the song of a file that plays.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "ui/settings_dialog.h"
#include "dialog_reader.h"
#include "base/plugin_record.h"
#include "support/library_handle.h"
#include "support/med_writer.h"
#include "support/scratch_folder.h"
#include "support/test_files.h"
#include "support/user_settings_folder.h"
#include "idle_output.h"

namespace {

// Loads a copy of the library for each test, calls it through its exported record and checks what
// its windows leave behind: a settings file, a message box or a switched song. The window calls
// are answered from a second thread, so each test starts its driver first and opens the window
// afterwards on its own thread. The driver finds the window by thread id and caption, notes its
// controls, works them and sees that the window closes. Results come back through a struct on the
// test's stack, which may be read only after finish_driver.
typedef plugin_record*(VQ_HOOK* get_record_fn)(void);

// One scripted visit to a dialog. The test fills in thread, caption and act; the driver fills in
// seen and found. Since act is a plain function pointer, only lambdas without captures can be
// given.
struct drive {
    DWORD thread;
    const wchar_t* caption;
    void (*act)(HWND);
    dialog_seen seen;
    bool found;
};

void drive_dialog(void* raw)
{
    drive* d = (drive*)raw;
    HWND dialog = wait_for_dialog(d->thread, d->caption, 20000);
    d->found = dialog != nullptr;
    if (!dialog) return;
    // Read before act runs, because act usually closes the dialog. What the tests find in seen is
    // therefore the state at opening, not the state after the clicks.
    d->seen = read_dialog(dialog);
    d->act(dialog);
    // If act left the dialog open, it is closed here; otherwise the test thread would stay inside
    // the call that opened it.
    if (!wait_until_gone(dialog, 5000)) press_close_box(dialog);
}

// Each test gets its own folder and library copy, so a settings file written by one test is not
// found by the next.
struct PluginDll : ::testing::Test {
    scratch_folder scratch;
    HMODULE library = nullptr;
    plugin_record* record = nullptr;
    void SetUp() override
    {
        ASSERT_FALSE(scratch.path.empty());
        library = (HMODULE)load_library_copy(VELLOQ_PLUGIN_FILE, scratch.path, "in_velloq.dll");
        ASSERT_NE(library, nullptr);
        // The detour through void* keeps compilers from warning about a cast between unrelated
        // function types.
        get_record_fn get = (get_record_fn)(void*)GetProcAddress(library, "winampGetInModule2");
        ASSERT_NE(get, nullptr);
        record = get();
        // The host fills in instance and output before init, so the fixture keeps that order.
        record->instance = library;
        record->output = &idle_output;
        record->init();
    }
    void TearDown() override
    {
        // GoogleTest runs TearDown even when an assertion ended SetUp early, and then record may
        // still be null.
        if (record) {
            record->stop();
            record->quit();
        }
        unload_library(library);
    }
};

TEST_F(PluginDll, TheSettingsDialogWritesTheFileBesideTheLibrary)
{
    drive d = {GetCurrentThreadId(), L"Quaverly",
               [](HWND dialog) {
                   // Items are picked by position while the file holds values: position 2 of the
                   // separation list is expected as separation=50.
                   pick_item(dialog, settings_id_interpolation, 0);
                   pick_item(dialog, settings_id_separation, 2);
                   click_button(dialog, settings_id_amiga_filter);
                   click_button(dialog, IDOK);
               },
               dialog_seen(), false};
    HANDLE driver = start_driver(drive_dialog, &d);
    record->configure(nullptr);
    finish_driver(driver);
    ASSERT_TRUE(d.found);
    EXPECT_EQ(d.seen.controls.size(), 8u);
    // Comparing the whole text also pins the key order, the line endings and play_all=0, which was
    // never touched in the dialog.
    EXPECT_EQ(read_text_file(scratch.file("velloq.ini")),
              "[velloq]\r\ninterpolation=0\r\nseparation=50\r\namiga_filter=1\r\nplay_all=0\r\n");
    // Read again at the next start.
    record->quit();
    record->init();
    // Cancel is enough this time: the controls are read before the click, and they already show
    // what was loaded.
    drive again = {GetCurrentThreadId(), L"Quaverly", [](HWND dialog) { click_button(dialog, IDCANCEL); },
                   dialog_seen(), false};
    driver = start_driver(drive_dialog, &again);
    record->configure(nullptr);
    finish_driver(driver);
    ASSERT_TRUE(again.found);
    EXPECT_EQ(find_id(again.seen, 2101)->selection, 0);
    // Position 2 again, not 50: the stored value has to find its way back to the right list entry.
    EXPECT_EQ(find_id(again.seen, 2102)->selection, 2);
    EXPECT_EQ(find_id(again.seen, 2103)->check, BST_CHECKED);
}

// Confirmed settings that can be saved nowhere: a message box says so and names both files.
struct unsaved_drive {
    DWORD thread;
    // Two flags, so that a failure tells a dialog that never opened from a message box that never
    // followed it.
    bool settings_found, box_found;
    dialog_seen box;
};

// Handles two windows that come out of one configure call: confirms the first, waits until it has
// gone, then reads and answers the second.
void confirm_then_read_the_box(void* raw)
{
    unsaved_drive* d = (unsaved_drive*)raw;
    HWND dialog = wait_for_dialog(d->thread, L"Quaverly", 20000);
    d->settings_found = dialog != nullptr;
    if (!dialog) return;
    click_button(dialog, IDOK);
    // Searching sooner could find the settings dialog again instead of the box.
    if (!wait_until_gone(dialog, 5000)) return;
    // The message box has the same caption as the settings dialog.
    HWND box = wait_for_dialog(d->thread, L"Quaverly", 20000);
    d->box_found = box != nullptr;
    if (!box) return;
    d->box = read_dialog(box);
    click_button(box, IDOK);
    if (!wait_until_gone(box, 5000)) press_close_box(box);
}

TEST_F(PluginDll, SettingsThatCanBeSavedNowhereAreReportedInAMessageBox)
{
    // A folder in the file's place beside the library, and a user's folder that is a file.
    const std::u16string beside = utf16_path(scratch.file("velloq.ini"));
    ASSERT_TRUE(CreateDirectoryW((const wchar_t*)beside.c_str(), nullptr));
    // With a plain file under this name, no folder can be made below it, so the second place to
    // save fails too.
    ASSERT_TRUE(write_text_file(scratch.file("user"), "not a folder"));
    user_settings_folder_guard user(scratch.file("user"));
    ASSERT_TRUE(user.active);
    unsaved_drive d = {GetCurrentThreadId(), false, false, dialog_seen()};
    HANDLE driver = start_driver(confirm_then_read_the_box, &d);
    record->configure(nullptr);
    finish_driver(driver);
    ASSERT_TRUE(d.settings_found);
    ASSERT_TRUE(d.box_found);
    // Joined with a separator, so the search need not know which control of the box carries the
    // message.
    std::wstring text;
    for (const control_seen& control : d.box.controls) text += control.text + L"|";
    EXPECT_NE(text.find(L"The settings could not be saved to either of these files:"), std::wstring::npos);
    // Both files, one to a line: the one beside the library and the user's own.
    size_t first = text.find(L"velloq.ini\n");
    ASSERT_NE(first, std::wstring::npos) << std::string(text.begin(), text.end());
    // Searching from behind the first match also checks the order: the file beside the library
    // comes first, the user's own second.
    EXPECT_NE(text.find(L"\\velloq\\velloq.ini\n", first + 1), std::wstring::npos) << std::string(text.begin(), text.end());
}

TEST_F(PluginDll, ThePlayButtonSwitchesThePlayingFileToTheChosenSong)
{
    std::string path = scratch.file("five.mmd1");
    // Five different lengths, so the length alone tells which song is current: position 1 in the
    // list is the 8000 one, shown as 2/5.
    ASSERT_TRUE(write_med_file(path, med_design_with_song_lengths(med_format_mmd1, {9000, 8000, 7000, 6000, 5000})));
    std::u16string path16 = utf16_path(path);
    ASSERT_EQ(record->play(path16.c_str()), 0);
    drive d = {GetCurrentThreadId(), L"OctaMED module",
               [](HWND dialog) {
                   pick_item(dialog, 2002, 1);
                   click_button(dialog, 2003);
               },
               dialog_seen(), false};
    HANDLE driver = start_driver(drive_dialog, &d);
    EXPECT_EQ(record->info_box(u"", nullptr), 1);
    finish_driver(driver);
    ASSERT_TRUE(d.found);
    ASSERT_EQ(d.seen.controls.size(), 5u);
    EXPECT_EQ(d.seen.controls[2].selection, 0);
    EXPECT_TRUE(d.seen.controls[3].enabled);
    char16_t title[2048] = {0};
    int length = 0;
    // The switch need not be complete when the box closes, so the length is polled for up to about
    // five seconds. If it never becomes 8000, the checks below fail with the last values seen.
    for (int waited = 0; waited < 5000; waited += 10) {
        record->describe_file(u"", title, &length);
        if (length == 8000) break;
        Sleep(10);
    }
    EXPECT_EQ(std::u16string(title), u"Writer Test (2/5)");
    EXPECT_EQ(length, 8000);
}

}  // namespace
