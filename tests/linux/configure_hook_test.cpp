// The configure hook: the settings dialog, the settings file written only on OK, and
// settings_changed raised only while a decode thread exists.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "base/plugin_record.h"
#include "support/settings_checks.h"
#include "playback/now_playing.h"
#include "playback/playback_state.h"
#include "settings/player_settings.h"
#include "settings/settings_file.h"
#include "support/library_handle.h"
#include "support/linux/test_window.h"
#include "support/med_writer.h"
#include "support/plugin_driver.h"
#include "support/sim_session.h"
#include "support/scratch_folder.h"
#include "support/test_files.h"
#include "support/user_settings_folder.h"
#include "ui/settings_dialog.h"
#include "plugin/plugin_entry.h"

namespace {

// What a simulated user does with an open dialog, given the driver's functions and the dialog
// handle.
typedef std::function<void(const headless_dialog_api*, void*)> user_actions;

// Four ways to finish the dialog. Tests usually hand one to configure as its second action, so
// that it runs after the choices are made.
const user_actions press_ok = [](const headless_dialog_api* api, void* d) { api->click(d, vq_idok); };
const user_actions press_cancel = [](const headless_dialog_api* api, void* d) { api->click(d, vq_idcancel); };
const user_actions press_escape = [](const headless_dialog_api* api, void* d) { api->escape(d); };
const user_actions press_close_box = [](const headless_dialog_api* api, void* d) { api->close_box(d); };

// Spline, Mono, filter on, play_all on.
const user_actions change_all = [](const headless_dialog_api* api, void* d) {
    // pick takes a row number, not a setting value: row 2 of this list is Spline, whose value also
    // happens to be 2.
    api->pick(d, settings_id_interpolation, 2);
    // Row 3 is Mono, which is stored as separation 0.
    api->pick(d, settings_id_separation, 3);
    // Clicks toggle, so both boxes end up on only if the settings had them off when the dialog
    // opened.
    api->click(d, settings_id_amiga_filter);
    api->click(d, settings_id_play_all);
};

// Loads a copy of the plug-in into a scratch folder and points the user's settings folder into the
// same place, so both settings files a test can touch lie inside it. Tests act through configure
// and then look at the files, the current settings and the settings_changed flag.
struct ConfigureHook : ::testing::Test {
    scratch_folder scratch;
    void* library = nullptr;
    // The settings file beside the library copy, the first place a save goes to.
    std::string ini;
    test_window host;
    // True while a simulated session has to be ended. TearDown relies on it, so a test that
    // uninstalls the session itself sets it back to false.
    bool real_playback = false;
    // The file in the user's settings folder, which takes the settings when the one beside the
    // library cannot be written.
    std::string user_ini;
    // Held by pointer because it needs the scratch path, which is checked first in SetUp, and
    // because TearDown ends it explicitly.
    std::unique_ptr<user_settings_folder_guard> user_settings;
    void SetUp() override
    {
        ASSERT_FALSE(scratch.path.empty());
        user_settings = std::make_unique<user_settings_folder_guard>(scratch.file("user"));
        user_ini = scratch.file("user/velloq/velloq.ini");
        library = load_library_copy(VELLOQ_PLUGIN_FILE, scratch.path, "in_velloq.so");
        ASSERT_NE(library, nullptr);
        the_plugin.instance = library;
        note_library_path(library);  // as the init hook does
        ini = scratch.file("velloq.ini");
        init_test_window(&host);
        // The order is interpolation, separation, amiga_filter, play_all: here Linear, 100%,
        // filter off, play_all off. expect_current uses the same order.
        set_current({1, 100, 0, 0});
    }
    void TearDown() override
    {
        user_settings.reset();
        // A test that failed halfway may have left a file playing; its thread has to end before
        // the library is unloaded.
        if (real_playback) stop_playing();
        the_plugin.instance = nullptr;
        note_library_path(nullptr);
        unload_library(library);
        // The current settings are not part of the fixture, so they are put back for the next
        // test.
        set_current({1, 100, 0, 0});
    }
    // A file plays, its decode thread held so that a raised settings_changed stays raised.
    void play_held()
    {
        std::string path = scratch.file("playing.mmd1");
        ASSERT_TRUE(write_med_file(path, med_design_with_song_lengths(med_format_mmd1, {10000})));
        // Set before the call that starts playback, so that TearDown cleans up even when the
        // assertion below fails.
        real_playback = true;
        ASSERT_TRUE(play_held_at(path, 0));
    }
    // The thread goes on and takes what was raised for it; then the file stops.
    void stop_playing()
    {
        // The release has to come first: a held thread would not get round to lowering the flag,
        // and the wait below would run into its 5000 ms limit.
        sim_output_release_held();
        EXPECT_TRUE(wait_until([] { return playback.settings_changed.load() == 0; }, 5000));
        sim_session_uninstall();
        real_playback = false;
    }
    // Opens the settings dialog through the plug-in's own hook and plays one or two actions in it.
    // The driver holds references to both arguments, so it may run only during this call. With the
    // default for the second argument the std::function is empty and is skipped.
    void configure(const user_actions& first, const user_actions& then = nullptr)
    {
        host.driver = [&](const headless_dialog_api* api, void* dialog) {
            first(api, dialog);
            if (then) then(api, dialog);
        };
        the_plugin.configure(window_handle(&host));
    }
};

// Starts without a settings file, so the expected text also fixes the key order, the line ends and
// that nothing else is written. Mono appears as separation=0, its value and not its row.
TEST_F(ConfigureHook, OkWritesExactlyTheFourKeys)
{
    configure(change_all, press_ok);
    EXPECT_EQ(read_text_file(ini), "[velloq]\r\ninterpolation=2\r\nseparation=0\r\namiga_filter=1\r\nplay_all=1\r\n");
    expect_current({2, 0, 1, 1});
    ASSERT_EQ(host.dialogs_seen.size(), 1u);
    EXPECT_EQ(host.dialogs_seen[0].caption, u"Quaverly");
}

// A file is held playing throughout, because the flag is raised only while a decode thread exists;
// without one, the check that it stays 0 would prove nothing.
TEST_F(ConfigureHook, EveryOtherEndingWritesNothingAndRaisesNothing)
{
    // The last ending does nothing at all: the driver returns with the dialog still open, and the
    // dialog manager closes it.
    const user_actions endings[] = {press_cancel, press_escape, press_close_box,
                                    [](const headless_dialog_api*, void*) {}};
    const std::string before = "; kept\r\n[velloq]\r\nseparation=70\r\n";
    play_held();
    for (int with_file = 0; with_file < 2; with_file++)
        for (size_t i = 0; i < sizeof endings / sizeof endings[0]; i++) {
            SCOPED_TRACE(testing::Message() << "ending " << i << (with_file ? " with a file" : " without a file"));
            // Each round decides for itself whether a file exists, whatever the round before left
            // behind.
            std::filesystem::remove(std::filesystem::u8path(ini));
            if (with_file) {
                ASSERT_TRUE(write_text_file(ini, before));
            }
            ASSERT_EQ(playback.settings_changed.load(), 0);
            // Every field differs from what change_all would store from here, which is 2, 0, 1
            // and, as the click toggles it off, play_all 0. A leaked choice therefore shows in
            // whichever field it happens.
            set_current({0, 70, 0, 1});
            configure(change_all, endings[i]);
            EXPECT_EQ(playback.settings_changed.load(), 0);
            expect_current({0, 70, 0, 1});
            if (with_file) {
                EXPECT_EQ(read_text_file(ini), before);
            } else {
                EXPECT_FALSE(file_exists(ini));
            }
        }
}

// Each case sets up a playback state, ends the dialog one way and compares the flag. No choice is
// altered in the dialog, so the first case also shows that OK raises the flag even when the values
// stay the same.
TEST_F(ConfigureHook, SettingsChangedIsRaisedOnlyWhileADecodeThreadExists)
{
    // The order matters: the check before configure treats this enumerator and those after
    // a_file_plays_with_a_change_pending as having the flag raised, by comparing with >=.
    enum arrangement {
        nothing_plays,
        a_file_plays,
        a_file_plays_with_a_change_pending,
        stopped_with_a_change_pending,  // stop leaves the flag; the next play lowers it
    };
    // One row of the table: the state before the dialog, how it is ended and the flag expected
    // afterwards.
    struct flag_case {
        arrangement before;
        user_actions ending;
        int32_t flag_after;
    };
    const flag_case cases[] = {
        {a_file_plays, press_ok, 1},
        {nothing_plays, press_ok, 0},
        {a_file_plays, press_cancel, 0},
        {a_file_plays, press_close_box, 0},
        {a_file_plays_with_a_change_pending, press_ok, 1},
        {stopped_with_a_change_pending, press_ok, 1},  // nothing plays: the flag stays as it was
    };
    const std::string path = scratch.file("stopped.mmd1");
    ASSERT_TRUE(write_med_file(path, med_design_with_song_lengths(med_format_mmd1, {10000})));
    for (const flag_case& c : cases) {
        SCOPED_TRACE(testing::Message() << "arrangement " << c.before);
        if (c.before == a_file_plays || c.before == a_file_plays_with_a_change_pending) play_held();
        // Raised by hand. The thread is held, so the flag is still 1 when the dialog opens.
        if (c.before == a_file_plays_with_a_change_pending) playback_note_settings_changed();
        if (c.before == stopped_with_a_change_pending) {
            // Writes refused: the thread stays in its write and never looks at the flag.
            sim_session_install();
            sim_output_refuse_writes(true);
            ASSERT_EQ(play_file(path), 0);
            // Without this wait the thread might not have reached its refused write yet, and could
            // still take the change raised on the next line.
            ASSERT_TRUE(wait_until([] { return sim_events_count(ev_write_refused) >= 1; }, 5000));
            playback_note_settings_changed();
            the_plugin.stop();
            sim_output_refuse_writes(false);
        }
        // Confirms the arrangement itself, so that a wrong flag afterwards can be put down to the
        // dialog.
        ASSERT_EQ(playback.settings_changed.load(), c.before >= a_file_plays_with_a_change_pending ? 1 : 0);
        configure([](const headless_dialog_api*, void*) {}, c.ending);
        EXPECT_EQ(playback.settings_changed.load(), c.flag_after);
        // The stopped case leaves the flag at 1, which would spoil a later case. play_held also
        // sets real_playback, so the next line ends this session as well.
        if (c.before == stopped_with_a_change_pending) play_held();  // lowers the flag again
        if (real_playback) stop_playing();
    }
    // Confirmed while nothing plays: the file is still written.
    EXPECT_TRUE(file_exists(ini));
}

// init is not called, so the values written are those set in SetUp, not those in the file. Only
// the [velloq] section may change: separation=5 under [other] stays. The key is matched without
// regard to case and keeps its spelling and spacing, while its value 0100 becomes 100. The two
// missing keys go after the section's last key, before the blank line, and the end of the file
// gains no line break.
TEST_F(ConfigureHook, ConfirmingUnchangedValuesRewritesAllFourKeysAndKeepsTheRest)
{
    const std::string before =
        "; my settings\r\n[other]\r\nseparation=5\r\n\r\n[velloq]\r\n; chosen by hand\r\nSeparation = 0100\r\n"
        "interpolation=1\r\nextra=keep me\r\n\r\n[last]\r\nq=1";
    ASSERT_TRUE(write_text_file(ini, before));
    play_held();
    configure(press_ok);
    EXPECT_EQ(read_text_file(ini),
              "; my settings\r\n[other]\r\nseparation=5\r\n\r\n[velloq]\r\n; chosen by hand\r\nSeparation = 100\r\n"
              "interpolation=1\r\nextra=keep me\r\namiga_filter=0\r\nplay_all=0\r\n\r\n[last]\r\nq=1");
    // The flag is raised although no setting got a new value.
    EXPECT_EQ(playback.settings_changed.load(), 1);
}

// Follows a value that has no row in the list. The dialog opens on the first row, 100%, because 80
// matches none; Cancel leaves 80 in memory and in the file, while OK stores the row shown.
TEST_F(ConfigureHook, ASeparationOfEightyFromTheFileBecomesOneHundredOnOk)
{
    ASSERT_TRUE(write_text_file(ini, "[velloq]\r\nseparation=80\r\n"));
    // init is what reads the file; until then the settings are those from SetUp.
    the_plugin.init();
    expect_current({1, 80, 0, 0});
    configure(press_cancel);
    expect_current({1, 80, 0, 0});
    EXPECT_EQ(read_text_file(ini), "[velloq]\r\nseparation=80\r\n");
    configure(press_ok);
    expect_current({1, 100, 0, 0});
    // separation keeps its place because the key was already there; the three missing keys follow
    // it in their usual order.
    EXPECT_EQ(read_text_file(ini), "[velloq]\r\nseparation=100\r\ninterpolation=1\r\namiga_filter=0\r\nplay_all=0\r\n");
    the_plugin.quit();
}

// The save falls back to the user's file, and a later start has to find it there.
TEST_F(ConfigureHook, AReadOnlyFileKeepsItsBytesAndTheChoiceGoesToTheUsersFile)
{
    const std::string before = "[velloq]\r\nplay_all=0\r\n";
    ASSERT_TRUE(write_text_file(ini, before));
    ASSERT_EQ(chmod(ini.c_str(), 0444), 0);
    play_held();
    configure(change_all, press_ok);
    expect_current({2, 0, 1, 1});
    EXPECT_EQ(playback.settings_changed.load(), 1);
    EXPECT_EQ(read_text_file(ini), before);
    // The exact listing also shows that the failed attempt left no extra file beside the library.
    EXPECT_EQ(folder_entries(scratch.path), (std::vector<std::string>{"in_velloq.so", "playing.mmd1", "user", "velloq.ini"}));
    EXPECT_EQ(read_text_file(user_ini), "[velloq]\r\ninterpolation=2\r\nseparation=0\r\namiga_filter=1\r\nplay_all=1\r\n");
    stop_playing();
    // Puts the settings back to different values, so that the check after init can pass only if
    // they were read from a file. The file beside the library says play_all=0 and the user's says
    // 1; the expected 1 shows that the user's file wins.
    set_current({1, 100, 0, 0});
    the_plugin.init();
    expect_current({2, 0, 1, 1});
    the_plugin.quit();
}

// Undoes the part of SetUp that tells the plug-in where its library lies. OK still has to change
// the current settings and raise the flag for the playing file, with nothing written beside the
// library.
TEST_F(ConfigureHook, WithoutAPathTheChoiceStillHoldsAndIsAnnounced)
{
    the_plugin.instance = nullptr;
    note_library_path(nullptr);
    play_held();
    configure(change_all, press_ok);
    expect_current({2, 0, 1, 1});
    EXPECT_EQ(playback.settings_changed.load(), 1);
    EXPECT_FALSE(file_exists(ini));
}

// Saved nowhere, the choice still holds, and a message box says so and names the files tried.
TEST_F(ConfigureHook, SettingsThatCanBeSavedNowhereAreReportedWithTheFilesTried)
{
    ASSERT_TRUE(std::filesystem::create_directory(std::filesystem::u8path(ini)));  // beside: not writable
    // One way for the user's file to fail as well: a label for the trace, the steps that bring it
    // about and the paths the message box should list.
    struct nowhere_case {
        const char* what;
        std::function<void()> arrange;
        std::u16string listed;
    };
    const std::string user = scratch.file("user");
    const std::u16string beside16 = utf16_path(ini), user16 = utf16_path(user_ini);
    // When the user's file does not exist, both paths are expected, one per line; when it exists
    // but is read-only, only that one.
    const nowhere_case cases[] = {
        {"the user's settings folder is a file",
         [&] { ASSERT_TRUE(write_text_file(user, "not a folder")); }, beside16 + u"\n" + user16},
        {"the user's file is read-only",
         [&] {
             std::filesystem::create_directories(std::filesystem::u8path(user + "/velloq"));
             ASSERT_TRUE(write_text_file(user_ini, "[velloq]\r\n"));
             ASSERT_EQ(chmod(user_ini.c_str(), 0444), 0);
         },
         user16},
    };
    for (const nowhere_case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears what the previous case left. The read-only file is no obstacle, since deleting
        // needs write permission on its folder, not on the file.
        std::filesystem::remove_all(std::filesystem::u8path(user));
        c.arrange();
        // Emptied for each case, so that the count of one below belongs to this case alone.
        host.message_boxes.clear();
        configure(change_all, press_ok);
        expect_current({2, 0, 1, 1});
        ASSERT_EQ(host.message_boxes.size(), 1u);
        const seen_message_box& box = host.message_boxes[0];
        EXPECT_EQ(box.caption, u"Quaverly");
        EXPECT_NE(box.flags & vq_mb_iconwarning, 0u);
        const std::string shown(box.text.begin(), box.text.end());  // for the failure message only
        // rfind with position 0 can match only at the start, so this tests for a prefix.
        EXPECT_EQ(box.text.rfind(u"The settings could not be saved to ", 0), 0u) << shown;
        // The blank lines on both sides make the list exact: if the box named both files where
        // only the user's is expected, a single line break would stand before that path and the
        // search would fail.
        EXPECT_NE(box.text.find(u"\n\n" + c.listed + u"\n\n"), std::u16string::npos) << shown;
        // change_all toggles the check boxes, so without this reset the next round would switch
        // the filter and play_all off again.
        set_current({1, 100, 0, 0});
    }
    // Saved after all: no box.
    std::filesystem::remove_all(std::filesystem::u8path(user));
    host.message_boxes.clear();
    configure(change_all, press_ok);
    EXPECT_TRUE(host.message_boxes.empty());
    EXPECT_EQ(read_text_file(user_ini), "[velloq]\r\ninterpolation=2\r\nseparation=0\r\namiga_filter=1\r\nplay_all=1\r\n");
}

// A real decode thread takes the change: with play_all on, the length becomes the total.
TEST_F(ConfigureHook, AConfirmedChangeReachesThePlayingFile)
{
    std::string path = scratch.file("three.mmd1");
    // Three songs of 10000, 20000 and 30000 ms: the length is 10000 with play_all off and 60000
    // with it on.
    ASSERT_TRUE(write_med_file(path, med_design_with_song_lengths(med_format_mmd1, {10000, 20000, 30000})));
    sim_output_options manual;
    manual.clock = sim_clock_manual;
    manual.keep_pcm = false;
    sim_session_install(sim_session_options(), manual);
    real_playback = true;
    ASSERT_EQ(play_file(path), 0);
    ASSERT_NE(playback.thread, nullptr);
    EXPECT_EQ(playback.length_ms.load(), 10000);
    // play_all starts at 0 and each round clicks it once, so rounds 0 and 2 give 1 and a length of
    // 60000, and round 1 gives 0 and 10000.
    for (int round = 0; round < 3; round++) {
        configure([](const headless_dialog_api* api, void* d) { api->click(d, settings_id_play_all); }, press_ok);
        EXPECT_EQ(copy_current_settings().play_all, round % 2 == 0 ? 1 : 0);
        int32_t expected = round % 2 == 0 ? 60000 : 10000;
        EXPECT_TRUE(wait_until([&] { return playback.length_ms.load() == expected; }, 5000)) << "round " << round;
        // Waiting for the flag to drop makes sure the thread has taken this change before the next
        // round raises it again.
        EXPECT_TRUE(wait_until([] { return playback.settings_changed.load() == 0; }, 5000));
    }
    // Changes while the thread reads the settings, with no waiting between them.
    for (int round = 0; round < 20; round++)
        configure([](const headless_dialog_api* api, void* d) { api->pick(d, settings_id_interpolation, 0); },
                  press_ok);
    // Ends playback here so that the thread can be checked afterwards; clearing real_playback
    // keeps TearDown from doing it twice.
    sim_session_uninstall();
    real_playback = false;
    EXPECT_EQ(playback.thread, nullptr);
    // play_all=1 dates from round 2 of the first loop, and interpolation=0 from the picks in the
    // second.
    EXPECT_EQ(read_text_file(ini), "[velloq]\r\ninterpolation=0\r\nseparation=100\r\namiga_filter=0\r\nplay_all=1\r\n");
}

}  // namespace

namespace {

// The dialog's OK writes the settings while the decode thread renders and takes them: under
// ThreadSanitizer every value the two threads share must be one it can see safely.
TEST_F(ConfigureHook, SettingsWrittenWhileTheThreadRendersReachItSafely)
{
    std::string path = scratch.file("long.mmd2");
    med_module_design tune = med_design_with_song_lengths(med_format_mmd2, {10000, 20000});
    tune.echo_type = 1;
    tune.echo_depth = 2;
    tune.echo_length = 80;
    ASSERT_TRUE(write_med_file(path, tune));
    sim_output_options fast;
    // The output runs by itself at 8 times real speed, so the thread keeps rendering while the
    // dialogs are confirmed.
    fast.clock = sim_clock_realtime;
    fast.realtime_speed = 8;
    fast.capacity = 16384;
    fast.keep_pcm = false;
    sim_session_install(sim_session_options(), fast);
    real_playback = true;
    ASSERT_EQ(play_file(path), 0);
    // Some writes have to be seen first; otherwise the early rounds could be over before the
    // thread renders anything.
    ASSERT_TRUE(wait_until([] { return sim_events_count(ev_write) > 4; }, 5000));
    // Rows modulo 3 and modulo 4 repeat after 12 rounds, so 24 rounds go through each pair of
    // interpolation and separation twice.
    for (int round = 0; round < 24; round++) {
        configure(
            [round](const headless_dialog_api* api, void* d) {
                api->pick(d, settings_id_interpolation, round % 3);
                api->pick(d, settings_id_separation, round % 4);
                api->click(d, settings_id_amiga_filter);
                // Clicked in rounds 0, 3, 6 and so on up to 21, which is 8 times, so play_all ends
                // where it began, at 0.
                if (round % 3 == 0) api->click(d, settings_id_play_all);
            },
            press_ok);
    }
    // The dialogs are finished, so this copy is the final choice that the thread should settle on.
    player_settings last = copy_current_settings();
    ASSERT_TRUE(wait_until([] { return playback.settings_changed.load() == 0; }, 5000));
    // The length follows play_all: 10000 + 20000 ms for both songs, or the first song alone.
    EXPECT_TRUE(wait_until([&] { return playback.length_ms.load() == (last.play_all ? 30000 : 10000); }, 5000));
    // Counted after the last change has been taken: a further write shows that the thread is still
    // running.
    int writes = sim_events_count(ev_write);
    EXPECT_TRUE(wait_until([&] { return sim_events_count(ev_write) > writes; }, 5000)) << "playback stalled";
    sim_session_uninstall();
    real_playback = false;
    EXPECT_EQ(playback.thread, nullptr);
}

}  // namespace
