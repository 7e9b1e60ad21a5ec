// The settings dialog, the info box, the warning and the About box as Windows shows them:
// opened through the hooks, found on the screen, every control read back through the window
// system, and used with the messages a user's clicks and keys send.
#include <windows.h>

#include <gtest/gtest.h>
#include <string.h>
#include <xmp.h>

#include <functional>
#include <string>
#include <vector>

#include "support/dialog_layouts.h"
#include "dialog_reader.h"
#include "support/settings_checks.h"
#include "base/plugin_record.h"
#include "module/module_loader.h"
#include "playback/now_playing.h"
#include "playback/playback_state.h"
#include "settings/player_settings.h"
#include "settings/settings_file.h"
#include "support/library_handle.h"
#include "support/med_writer.h"
#include "support/plugin_driver.h"
#include "support/protracker_writer.h"
#include "support/scratch_folder.h"
#include "support/sim_session.h"
#include "support/test_files.h"
#include "ui/dialog_shell.h"
#include "ui/info_box.h"
#include "ui/settings_dialog.h"
#include "plugin/plugin_entry.h"

namespace {

// wchar_t and char16_t are both 16 bits on Windows, so units are copied one for one and surrogate
// pairs stay intact.
std::wstring wide(const std::u16string& text) { return std::wstring(text.begin(), text.end()); }

// One dialog, looked at and acted on from a thread of its own while this thread runs a hook.
struct drive {
    // The thread that runs the hook and so owns the dialog, not the one that drives it.
    DWORD thread;
    const wchar_t* caption;
    std::function<void(HWND)> act;
    // Taken before `act` runs, so it shows the dialog as it opened and can still be examined after
    // the window is gone.
    dialog_seen seen;
    bool found;
    bool left_open;  // the actions did not end it: closed with the close box afterwards
    std::vector<created_control> created;  // as the dialog procedure created them
};

// Body of the driver thread. It writes its results straight into the caller's drive without a
// lock, so the caller must not read them before finish_driver has returned.
void drive_dialog(void* raw)
{
    drive* d = (drive*)raw;
    HWND dialog = wait_for_dialog(d->thread, d->caption, 20000);
    d->found = dialog != nullptr;
    // With no dialog there is nothing to close; `seen` stays empty, which is why tests assert
    // `found` before they index its controls.
    if (!dialog) return;
    d->seen = read_dialog(dialog);
    if (d->act) d->act(dialog);
    // The hook sits in its modal loop until the dialog ends. Without this fallback an action that
    // fails to end the dialog would leave the test thread waiting for good.
    if (!wait_until_gone(dialog, 5000)) {
        d->left_open = true;
        press_close_box(dialog);
        wait_until_gone(dialog, 5000);
    }
}

drive run_driven(const wchar_t* caption, std::function<void(HWND)> act, std::function<void()> hook)
{
    // The thread id is taken here because the hook runs on this same thread, and the driver
    // searches that thread's windows.
    drive d = {GetCurrentThreadId(), caption, act, dialog_seen(), false, false, {}};
    // The order matters: recording must be on before the hook creates the first control, and the
    // driver must be running before the hook blocks this thread in a modal loop.
    start_recording_controls();
    HANDLE driver = start_driver(drive_dialog, &d);
    hook();
    // The hook can return while the driver is still noticing that the window is gone, so the
    // results are read only after this wait.
    finish_driver(driver);
    d.created = stop_recording_controls();
    return d;
}

// Clicks are sent and have been handled when the call returns. Keys and the close box are posted,
// so for those the dialog ends some time later and drive_dialog's wait covers the gap.
const std::function<void(HWND)> press_ok = [](HWND d) { click_button(d, IDOK); };
const std::function<void(HWND)> press_cancel = [](HWND d) { click_button(d, IDCANCEL); };
const std::function<void(HWND)> press_escape = [](HWND d) { press_key(d, VK_ESCAPE); };
const std::function<void(HWND)> press_enter = [](HWND d) { press_key(d, VK_RETURN); };
const std::function<void(HWND)> close_box = [](HWND d) { press_close_box(d); };

// Spline, Mono, filter on, play_all on.
const std::function<void(HWND)> change_all = [](HWND d) {
    // The choices are list positions, not setting values: position 2 stores interpolation 2, but
    // position 3 stores separation 0. The two clicks toggle their boxes, so they end up on only if
    // they were off before.
    pick_item(d, settings_id_interpolation, 2);
    pick_item(d, settings_id_separation, 3);
    click_button(d, settings_id_amiga_filter);
    click_button(d, settings_id_play_all);
};

std::function<void(HWND)> both(std::function<void(HWND)> first, std::function<void(HWND)> then)
{
    // The functions are captured by value because the result is called on the driver thread, after
    // both parameters have gone out of scope.
    return [first, then](HWND d) {
        first(d);
        then(d);
    };
}

// A control as created (the arguments to the window system) and as it then reads back. The
// window system moves some style bits: a combo box hands WS_VSCROLL to its list, an edit box
// takes WS_BORDER off its window to draw the border itself; a combo box's height includes its list when created
// and only the box when read back, and its text is the chosen item's.
void expect_control(const created_control& made, const control_seen& c, const expected_control& e)
{
    // The layout tables hold char16_t text, which has the same size as wchar_t here, so the
    // pointers can be cast.
    const wchar_t* class_name = (const wchar_t*)e.class_name;
    const wchar_t* text = (const wchar_t*)e.text;
    EXPECT_TRUE(same_class(made.class_name, class_name));
    EXPECT_EQ(made.text, text);
    EXPECT_EQ(made.style, e.style) << std::hex << made.style;
    EXPECT_EQ(made.ex_style, 0u);
    EXPECT_EQ(made.x, e.x);
    EXPECT_EQ(made.y, e.y);
    EXPECT_EQ(made.width, e.width);
    EXPECT_EQ(made.height, e.height);
    EXPECT_EQ(made.id, e.id);

    EXPECT_TRUE(same_class(c.class_name, class_name)) << "class " << std::string(c.class_name.begin(), c.class_name.end());
    // Style bits that the window system may move are masked out on both sides, and all the others
    // must agree. For a combo box 0x50210003 is compared as 0x50010003; for an edit box 0x50A00844
    // is compared as 0x50200844.
    DWORD moved = 0;
    if (same_class(c.class_name, L"ComboBox")) {
        moved = WS_VSCROLL;
        // A selection of -1 means that nothing is chosen, and the box must then show no text.
        EXPECT_EQ(c.text, c.selection >= 0 ? c.items[(size_t)c.selection] : std::wstring());
    } else {
        EXPECT_EQ(c.text, text);
        EXPECT_EQ(c.rect.bottom - c.rect.top, e.height);
    }
    if (same_class(c.class_name, L"Edit")) moved = WS_BORDER;  // the edit box draws that border itself
    EXPECT_EQ(c.style & ~moved, e.style & ~moved) << std::hex << c.style;
    EXPECT_EQ(c.rect.left, e.x);
    EXPECT_EQ(c.rect.top, e.y);
    EXPECT_EQ(c.rect.right - c.rect.left, e.width);
    EXPECT_EQ(c.id, e.id);
    EXPECT_TRUE(c.has_dialog_font);
}

struct UiDialogs : ::testing::Test {
    scratch_folder scratch;
    void* library = nullptr;
    std::string ini;
    // Tells TearDown that playback must be stopped, also when a failed assertion has ended the
    // test early.
    bool real_playback = false;
    void SetUp() override
    {
        ASSERT_FALSE(scratch.path.empty());
        // The plug-in is loaded from the scratch folder, so the settings file that belongs beside
        // it lands there too and no test sees another one's file.
        library = load_library_copy(VELLOQ_PLUGIN_FILE, scratch.path, "in_velloq.dll");
        ASSERT_NE(library, nullptr);
        the_plugin.instance = library;  // dialogs belong to it and the settings file lies beside it
        note_library_path(library);            // as the init hook does
        set_dialog_instance(library);
        ini = scratch.file("velloq.ini");
        // Settings are shared by the whole process. The same starting values are set here and in
        // TearDown, so that a test's changes do not reach the next one.
        set_current({1, 100, 0, 0});
    }
    void TearDown() override
    {
        // Playback stops first, while the instance and the library are still in place. The library
        // goes last, after everything that refers to it has been cleared.
        if (real_playback) stop_playing();
        the_plugin.instance = nullptr;
        note_library_path(nullptr);
        set_dialog_instance(nullptr);
        unload_library(library);
        set_current({1, 100, 0, 0});
    }
    drive configure(std::function<void(HWND)> act)
    {
        return run_driven(L"Quaverly", act, [] { the_plugin.configure(nullptr); });
    }
    drive info_box(const std::u16string& path, std::function<void(HWND)> act)
    {
        // The hook must return 1 in each test that goes through this helper. Its lambda may
        // capture by reference because run_driven calls it before returning.
        return run_driven(L"OctaMED module", act, [&] { EXPECT_EQ(the_plugin.info_box(path.c_str(), nullptr), 1); });
    }
    std::string module(const std::string& name, const med_module_design& design)
    {
        std::string path = scratch.file(name);
        EXPECT_TRUE(write_med_file(path, design));
        return path;
    }
    // The file plays at that song, its decode thread then held so that what is asked of it (a
    // song, a settings change) stays pending where the test can read it.
    void play_held_at(const std::string& path, int32_t song)
    {
        // Set before the attempt, so that TearDown also cleans up after a start that failed
        // halfway.
        real_playback = true;
        // The :: is needed to reach the free function; the plain name would find this member.
        ASSERT_TRUE(::play_held_at(path, song));
    }
    // The thread goes on and takes what was raised for it; then the file stops.
    void stop_playing()
    {
        // The held decode thread has to be let go first, since the wait below ends only when it
        // has taken the pending settings change. The session is removed after that.
        sim_output_release_held();
        EXPECT_TRUE(wait_until([] { return playback.settings_changed.load() == 0; }, 5000));
        sim_session_uninstall();
        real_playback = false;
    }
};

TEST_F(UiDialogs, SettingsDialogControlsReadBack)
{
    const expected_control* table = settings_dialog_layout;
    drive d = configure(press_cancel);
    ASSERT_TRUE(d.found);
    EXPECT_FALSE(d.left_open);
    EXPECT_EQ(d.seen.caption, L"Quaverly");
    // Both counts are asserted before the loop, which indexes the two lists and the table side by
    // side.
    ASSERT_EQ(d.seen.controls.size(), 8u);
    ASSERT_EQ(d.created.size(), 8u);
    for (size_t i = 0; i < 8; i++) {
        SCOPED_TRACE(testing::Message() << "control " << i + 1);
        expect_control(d.created[i], d.seen.controls[i], table[i]);
        EXPECT_TRUE(d.seen.controls[i].enabled);
    }
    EXPECT_EQ(d.seen.controls[1].items, (std::vector<std::wstring>{L"Nearest (authentic)", L"Linear", L"Spline"}));
    EXPECT_EQ(d.seen.controls[1].item_data, (std::vector<LRESULT>{0, 1, 2}));
    EXPECT_EQ(d.seen.controls[3].items,
              (std::vector<std::wstring>{L"100% (Amiga hard pan)", L"70%", L"50%", L"Mono"}));
    // The data of each item is the setting's own value, so Mono at position 3 stands for
    // separation 0 and 70% at position 1 for 70.
    EXPECT_EQ(d.seen.controls[3].item_data, (std::vector<LRESULT>{100, 70, 50, 0}));
}

TEST_F(UiDialogs, SettingsDialogOpensOnTheCurrentSettings)
{
    struct opening_case {
        player_settings current;
        int interpolation_item, separation_item, amiga_check, play_all_check;
    };
    // A separation of 80 has no item of its own. The dialog then shows the first one, 100%, but
    // leaving with Escape must keep the 80.
    const opening_case cases[] = {
        {{1, 100, 0, 0}, 1, 0, 0, 0},
        {{0, 80, 1, 0}, 0, 0, 1, 0},
        {{2, 0, 0, 1}, 2, 3, 0, 1},
        {{1, 70, 1, 1}, 1, 1, 1, 1},
    };
    for (const opening_case& c : cases) {
        SCOPED_TRACE(testing::Message() << "separation " << c.current.separation);
        set_current(c.current);
        drive d = configure(press_escape);
        ASSERT_TRUE(d.found);
        EXPECT_EQ(find_id(d.seen, settings_id_interpolation)->selection, c.interpolation_item);
        EXPECT_EQ(find_id(d.seen, settings_id_separation)->selection, c.separation_item);
        EXPECT_EQ(find_id(d.seen, settings_id_amiga_filter)->check, c.amiga_check);
        EXPECT_EQ(find_id(d.seen, settings_id_play_all)->check, c.play_all_check);
        expect_current(c.current);
    }
}

TEST_F(UiDialogs, OnlyOkStoresWritesAndAnnounces)
{
    struct ending_case {
        const char* name;
        std::function<void(HWND)> end;
        bool confirmed;
    };
    const ending_case cases[] = {
        {"Cancel", press_cancel, false}, {"Escape", press_escape, false}, {"close box", close_box, false},
        {"Enter", press_enter, true},    {"OK", press_ok, true},
    };
    std::string playing = module("playing.mmd1", med_design_with_song_lengths(med_format_mmd1, {10000}));
    for (const ending_case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removed in each round, so that a file found afterwards can only come from this round's
        // ending.
        DeleteFileW((const wchar_t*)utf16_path(ini).c_str());
        // With the decode thread held, a raised settings_changed stays at 1 long enough to be
        // checked instead of being taken at once.
        play_held_at(playing, 0);
        ASSERT_EQ(playback.settings_changed.load(), 0);
        // Each of the four values differs from what change_all chooses, so a setting that was not
        // stored shows up: 0, 70, 0, 0 must become 2, 0, 1, 1.
        set_current({0, 70, 0, 0});
        drive d = configure(both(change_all, c.end));
        ASSERT_TRUE(d.found);
        EXPECT_FALSE(d.left_open);
        if (c.confirmed) {
            expect_current({2, 0, 1, 1});
            EXPECT_EQ(playback.settings_changed.load(), 1);
            EXPECT_EQ(read_text_file(ini),
                      "[velloq]\r\ninterpolation=2\r\nseparation=0\r\namiga_filter=1\r\nplay_all=1\r\n");
        } else {
            expect_current({0, 70, 0, 0});
            EXPECT_EQ(playback.settings_changed.load(), 0);
            EXPECT_FALSE(file_exists(ini));
        }
        // Lets the thread take the announcement, which brings settings_changed back to 0 as the
        // next round requires.
        stop_playing();
    }
    // Confirmed while nothing plays: written, nothing announced.
    ASSERT_EQ(playback.settings_changed.load(), 0);
    drive d = configure(press_ok);
    ASSERT_TRUE(d.found);
    EXPECT_EQ(playback.settings_changed.load(), 0);
    EXPECT_TRUE(file_exists(ini));
}

TEST_F(UiDialogs, DialogResultsAreWhatEndDialogWasGiven)
{
    struct result_case {
        const char* name;
        platform_dialog_proc procedure;
        const wchar_t* caption;
        std::function<void(HWND)> end;
        // The settings dialog gives IDOK when confirmed and 0 otherwise, while the info box gives
        // 1 however it is closed.
        intptr_t result;
    };
    const result_case cases[] = {
        {"settings, OK", settings_dialog_proc, L"Quaverly", press_ok, IDOK},
        {"settings, Enter", settings_dialog_proc, L"Quaverly", press_enter, IDOK},
        {"settings, Cancel", settings_dialog_proc, L"Quaverly", press_cancel, 0},
        {"settings, Escape", settings_dialog_proc, L"Quaverly", press_escape, 0},
        {"settings, close box", settings_dialog_proc, L"Quaverly", close_box, 0},
        {"info, Close", info_dialog_proc, L"OctaMED module", press_cancel, 1},
        {"info, Enter", info_dialog_proc, L"OctaMED module", press_enter, 1},
        {"info, close box", info_dialog_proc, L"OctaMED module", close_box, 1},
    };
    info_box_params params;
    // Zeroed so that the fields the test does not set have a known value when the info dialog
    // reads them.
    memset(&params, 0, sizeof params);
    params.song_count = 1;
    for (const result_case& c : cases) {
        SCOPED_TRACE(c.name);
        // Only the info dialog takes a parameter. The address stays good because run_dialog does
        // not return until the dialog has ended.
        intptr_t init = c.procedure == info_dialog_proc ? (intptr_t)&params : 0;
        // No case expects -7, so a result that was never assigned cannot pass for a real one.
        intptr_t result = -7;
        std::u16string caption(c.caption, c.caption + wcslen(c.caption));
        drive d = run_driven(c.caption, c.end, [&] {
            result = run_dialog(nullptr, caption.c_str(), c.procedure == info_dialog_proc ? 250 : 220,
                                c.procedure == info_dialog_proc ? 170 : 130, c.procedure, init);
        });
        ASSERT_TRUE(d.found);
        EXPECT_FALSE(d.left_open);
        EXPECT_EQ(result, c.result);
    }
}

TEST_F(UiDialogs, InfoBoxOfAPlayingFileWithFiveSongs)
{
    // Lengths are in milliseconds: 125000 is listed as 2:05 and 4000 as 0:04.
    std::string path = module("five.mmd1", med_design_with_song_lengths(med_format_mmd1, {125000, 2000, 3000, 4000, 5000}));
    // Songs count from 0 here and from 1 on screen, so song 3 appears as (4/5), with its own
    // length of 0:04, and is the selected item.
    play_held_at(path, 3);
    // An empty path asks about the playing file. No close follows the click on Play, so left_open
    // staying false shows that the button itself ends the dialog.
    drive d = info_box(u"", [](HWND dialog) {
        pick_item(dialog, info_id_song_list, 1);
        click_button(dialog, info_id_play);
    });
    ASSERT_TRUE(d.found);
    EXPECT_FALSE(d.left_open);
    // The second item has position 1. The request can be read because the held thread has not
    // taken it yet.
    EXPECT_EQ(playback.song_request.load(), 1);
    ASSERT_EQ(d.seen.controls.size(), 5u);
    ASSERT_EQ(d.created.size(), 5u);
    const expected_control table[] = {
        {u"EDIT", nullptr, 0x50A00844u, 10, 8, 360, 180, info_id_text},
        {u"STATIC", u"Song", 0x50000000u, 10, 196, 40, 16, -1},
        {u"COMBOBOX", u"", 0x50210003u, 50, 194, 200, 140, info_id_song_list},
        {u"BUTTON", u"Play this song", 0x50010000u, 260, 192, 110, 22, info_id_play},
        {u"BUTTON", u"Close", 0x50010001u, 298, 230, 72, 22, IDCANCEL},
    };
    for (size_t i = 0; i < 5; i++) {
        SCOPED_TRACE(testing::Message() << "control " << i + 1);
        expected_control e = table[i];
        // The table gives no text for the edit box, so the text read back is filled in; the check
        // is then that the control was created with that same text. Its content is examined
        // separately below.
        if (!e.text) e.text = (const char16_t*)d.seen.controls[i].text.c_str();
        expect_control(d.created[i], d.seen.controls[i], e);
    }
    const std::wstring& text = d.seen.controls[0].text;
    // Searching backwards from position 0 can match only at the start, so this is a test for the
    // prefix.
    EXPECT_EQ(text.rfind(L"Title: Writer Test (4/5)\r\nFormat: ", 0), 0u);
    EXPECT_NE(text.find(L"\r\nSongs: 5\r\nLength: 0:04\r\n\r\n"), std::wstring::npos);
    const control_seen& list = d.seen.controls[2];
    EXPECT_EQ(list.items, (std::vector<std::wstring>{L"Song 1  (2:05)", L"Song 2  (0:02)", L"Song 3  (0:03)",
                                                     L"Song 4  (0:04)", L"Song 5  (0:05)"}));
    EXPECT_EQ(list.item_data, (std::vector<LRESULT>{0, 1, 2, 3, 4}));
    EXPECT_EQ(list.selection, 3);
    EXPECT_TRUE(d.seen.controls[3].enabled);
}

TEST_F(UiDialogs, InfoBoxOfAFileThatIsNotPlaying)
{
    std::string path = module("two.mmd0", med_design_with_song_lengths(med_format_mmd0, {1000, 2000}));
    // Another file plays: a request meant for it would show.
    play_held_at(module("playing.mmd1", med_design_with_song_lengths(med_format_mmd1, {1000, 2000, 3000})), 0);
    const std::function<void(HWND)> endings[] = {press_escape, press_enter, close_box, press_cancel};
    for (const auto& end : endings) {
        // Play is clicked before each ending. The button is disabled for a file that is not
        // playing, so song_request must stay at -1, which means no request.
        drive d = info_box(utf16_path(path), both([](HWND dialog) { click_button(dialog, info_id_play); }, end));
        ASSERT_TRUE(d.found);
        EXPECT_FALSE(d.left_open);
        EXPECT_EQ(playback.song_request.load(), -1);
        ASSERT_EQ(d.seen.controls.size(), 5u);
        EXPECT_EQ(d.seen.controls[2].selection, 0);
        EXPECT_FALSE(d.seen.controls[3].enabled);
        EXPECT_EQ(d.seen.controls[3].style & WS_DISABLED, (DWORD)WS_DISABLED);
    }
}

TEST_F(UiDialogs, InfoBoxOfAOneSongModuleHasTextAndClose)
{
    med_module_design design = med_design_with_song_lengths(med_format_mmd2, {3000});
    design.annotation = "Line one\r\nLine two";
    std::string path = module("one.mmd2", design);
    drive d = info_box(utf16_path(path), press_cancel);
    ASSERT_TRUE(d.found);
    // One song leaves nothing to choose, so the label, the list and the Play button are absent,
    // and the title carries no (1/1).
    ASSERT_EQ(d.seen.controls.size(), 2u);
    EXPECT_TRUE(same_class(d.seen.controls[0].class_name, L"Edit"));
    EXPECT_TRUE(same_class(d.seen.controls[1].class_name, L"Button"));
    const std::wstring& text = d.seen.controls[0].text;
    EXPECT_EQ(text.rfind(L"Title: Writer Test\r\n", 0), 0u);
    const std::wstring tail = L"\r\nLength: 0:03\r\n\r\nLine one\r\nLine two";
    // Guards the subtraction below, which would wrap round for a text shorter than the tail.
    ASSERT_GE(text.size(), tail.size());
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
}

// Amiga annotations end lines with a bare LF; the edit control must still show three lines.
TEST_F(UiDialogs, InfoBoxShowsEachLineOfAnAmigaComment)
{
    med_module_design design = med_design_with_song_lengths(med_format_mmd1, {3000});
    design.annotation = "First line\nSecond line\nThird line";
    std::string path = module("lines.mmd1", design);
    LRESULT lines = 0;
    std::wstring last(64, L'\0');
    // The lines are read inside the action because the edit control no longer exists once the
    // dialog has closed.
    drive d = info_box(utf16_path(path), [&](HWND dialog) {
        HWND text = GetDlgItem(dialog, info_id_text);
        lines = SendMessageW(text, EM_GETLINECOUNT, 0, 0);
        *(WORD*)&last[0] = 63;  // EM_GETLINE takes the buffer's size in its first word
        // Lines count from 0, so the last of 12 is number 11. EM_GETLINE writes no terminator, and
        // the string is therefore cut to the count it returns.
        LRESULT copied = SendMessageW(text, EM_GETLINE, (WPARAM)(lines - 1), (LPARAM)&last[0]);
        last.resize(copied > 0 ? (size_t)copied : 0);
        press_cancel(dialog);
    });
    ASSERT_TRUE(d.found);
    // Title, Format, Channels, Patterns, Instruments, Samples, Songs, Length, a blank line,
    // then the comment's three.
    EXPECT_EQ(lines, 12);
    EXPECT_EQ(last, L"Third line");
}

// A message box of this thread: its text, its buttons, and OK pressed.
struct box_seen {
    std::wstring text;
    // Visible push buttons only; a hidden one is not counted.
    int buttons;
    HICON icon;
};

box_seen read_and_press(HWND box)
{
    box_seen seen = {L"", 0, nullptr};
    for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        wchar_t class_name[64] = {0}, text[1024] = {0};
        GetClassNameW(child, class_name, 64);
        GetWindowTextW(child, text, 1024);
        if (same_class(class_name, L"Button") && IsWindowVisible(child)) seen.buttons++;
        if (same_class(class_name, L"Static")) {
            // The icon and the message are both static controls. One that returns an icon handle
            // is the picture, and any other with text is the message.
            HICON icon = (HICON)SendMessageW(child, STM_GETICON, 0, 0);
            if (icon) seen.icon = icon;
            else if (text[0]) seen.text = text;
        }
    }
    // Pressed last, since the children cannot be read once the box is gone.
    click_button(box, IDOK);
    return seen;
}

TEST_F(UiDialogs, ANonModuleGetsOnlyTheWarning)
{
    std::string path = scratch.file("song.mod");
    ASSERT_TRUE(write_bytes_file(path, write_protracker_module()));
    box_seen seen = {};
    // The warning has its own caption, so run_driven is used directly; the fixture's info_box
    // would wait for the info dialog's caption.
    drive d = run_driven(L"Quaverly", [&](HWND box) { seen = read_and_press(box); },
                         [&] { EXPECT_EQ(the_plugin.info_box(utf16_path(path).c_str(), nullptr), 1); });
    ASSERT_TRUE(d.found);
    EXPECT_FALSE(d.left_open);
    EXPECT_EQ(seen.text, L"This file is not a MED or OctaMED module.");
    EXPECT_EQ(seen.buttons, 1);
    // System icons are shared, so loading the same one again gives the same handle and the two can
    // be compared directly.
    EXPECT_EQ(seen.icon, LoadIconW(nullptr, (LPCWSTR)IDI_WARNING));
    // Looks for up to 200 ms to make sure that no info box follows the warning.
    EXPECT_EQ(wait_for_dialog(GetCurrentThreadId(), L"OctaMED module", 200), nullptr);
}

TEST_F(UiDialogs, AboutBox)
{
    box_seen seen = {};
    drive d = run_driven(L"About Quaverly", [&](HWND box) { seen = read_and_press(box); },
                         [] { the_plugin.about(nullptr); });
    ASSERT_TRUE(d.found);
    EXPECT_EQ(seen.buttons, 1);
    EXPECT_EQ(seen.icon, LoadIconW(nullptr, (LPCWSTR)IDI_INFORMATION));
    // A static control shows the lines as they are; the text is compared without line breaks.
    std::wstring joined;
    // Dropping the breaks joins the lines without a space, which is why the expected text has runs
    // such as "1.0Winamp".
    for (wchar_t c : seen.text)
        if (c != L'\r' && c != L'\n') joined.push_back(c);
    // The empty u"" literal makes the version literal after it char16_t as well, and wide() then
    // turns the whole into a wide string.
    EXPECT_EQ(joined, L"Quaverly 1.0Winamp 5.9 input plugin for MED and OctaMED modules."
                      L"Plays MED 1.12 through OctaMED Soundstudio (MMD0-MMD3, MMDC),"
                      L"including synth and hybrid instruments, using libxmp " + wide(std::u16string(u"" XMP_VERSION)) +
                          L" (MIT).OctaMED was written by Vantor.MIDI-out instruments are not rendered as Amiga audio.");
    // The text above follows whatever version the header names, so this separate check is what
    // notices a change of library.
    EXPECT_EQ(std::string(XMP_VERSION), "4.7.1") << "the Windows build has another libxmp";
}

}  // namespace
