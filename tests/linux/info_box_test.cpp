// The info box and the About box as the user sees them: the info text, the song chooser, the
// play button and song_request, the warning for files that are not MED modules.
#include <gtest/gtest.h>

#include <string.h>
#include <xmp.h>

#include <functional>
#include <string>
#include <vector>

#include "base/plugin_record.h"
#include "support/settings_checks.h"
#include "module/module_loader.h"
#include "playback/now_playing.h"
#include "playback/play_stop.h"
#include "playback/playback_state.h"
#include "settings/player_settings.h"
#include "support/linux/test_window.h"
#include "support/med_writer.h"
#include "support/plugin_driver.h"
#include "support/protracker_writer.h"
#include "support/scratch_folder.h"
#include "support/test_files.h"
#include "support/sim_session.h"
#include "ui/dialog_shell.h"
#include "ui/info_box.h"
#include "plugin/plugin_entry.h"

namespace {

const uint32_t edit_style = 0x50A00844u;  // child, visible, border, vscroll, multiline, autovscroll, read-only

// Bytes become UTF-16 units of the same value, the Latin-1 reading. The loop variable is unsigned
// for a reason: where plain char is signed, 0xE9 would be sign-extended and come out as 0xFFE9
// instead of 0x00E9.
std::u16string widen(const std::string& bytes)
{
    std::u16string out;
    for (unsigned char c : bytes) out.push_back((char16_t)c);
    return out;
}

// What libxmp says of a file, read through the loader as any caller would.
struct module_facts {
    // Held as a widened copy, so it stays good after the summary it came from is freed.
    std::u16string type;
    int channels, patterns, instruments, samples, songs;
};

// The counts in the expected texts come from here rather than from fixed numbers, so the tests
// check how the box presents them. When the load or the summary fails, all fields stay zero or
// empty, which is why some tests assert the song count before going on.
module_facts facts_of(const std::string& path)
{
    module_facts facts = {};
    xmp_context context = xmp_create_context();
    player_settings settings = {1, 100, 0, 0};
    module_summary summary;
    // Cleared first because free_module_summary runs below even when the load failed and nothing
    // filled the summary in.
    memset(&summary, 0, sizeof summary);
    std::u16string wide = utf16_path(path);
    // The summary is built only from a context that loaded; && skips it otherwise.
    if (load_module(context, wide.c_str(), &settings, 1) == load_ok && build_module_summary(context, &summary) == load_ok) {
        facts = {widen(summary.type), summary.channels, summary.patterns, summary.instruments, summary.samples,
                 summary.song_count};
    }
    free_module_summary(&summary);
    xmp_free_context(context);
    return facts;
}

std::u16string number(int n)
{
    std::string digits = std::to_string(n);
    return std::u16string(digits.begin(), digits.end());
}

// Builds the whole text of the edit control, so one comparison covers wording, order and line
// ends. The caller puts any song number into the title, as in "Writer Test (4/5)". An empty
// comment still leaves the blank line, so the text then ends in two CR LF pairs.
std::u16string expected_text(const std::u16string& title, const module_facts& f, const std::u16string& length,
                             const std::u16string& comment)
{
    return u"Title: " + title + u"\r\nFormat: " + f.type + u"\r\nChannels: " + number(f.channels) +
           u"\r\nPatterns: " + number(f.patterns) + u"\r\nInstruments: " + number(f.instruments) + u"\r\nSamples: " +
           number(f.samples) + u"\r\nSongs: " + number(f.songs) + u"\r\nLength: " + length + u"\r\n\r\n" + comment;
}

struct InfoBox : ::testing::Test {
    scratch_folder scratch;
    test_window host;
    bool real_playback = false;
    void SetUp() override
    {
        ASSERT_FALSE(scratch.path.empty());
        init_test_window(&host);
        set_current({1, 100, 0, 0});
    }
    // Runs even when an ASSERT ended the test early, so a play left going or a changed setting
    // does not reach the next test.
    void TearDown() override
    {
        if (real_playback) stop_playing();
        set_current({1, 100, 0, 0});
    }
    // The file plays at that song, its decode thread then held so that a song requested of it
    // stays pending where the test can read it.
    void play_held_at(const std::string& path, int32_t song)
    {
        // Set before the attempt, so that TearDown also clears up after a play that failed part of
        // the way.
        real_playback = true;
        // The leading :: is needed: without it the name finds this member, which takes the same
        // arguments, and it would call itself without end.
        ASSERT_TRUE(::play_held_at(path, song));
    }
    // The held decode thread is let go first, and only then is the session taken away. Clearing
    // the flag keeps TearDown from doing this a second time after a test has stopped the play
    // itself.
    void stop_playing()
    {
        sim_output_release_held();
        sim_session_uninstall();
        real_playback = false;
    }
    // Gives the zero-based song, or -1 when nothing is reported as playing. It is static so that
    // the captureless lambdas handed to wait_until can call it.
    static int32_t playing_song()
    {
        // Left unset, since it is read only when playback_now_playing returns true.
        now_playing view;
        return playback_now_playing(nullptr, &view, nullptr, 0) ? view.song : -1;
    }
    // EXPECT is used because gtest's ASSERT macros return without a value and do not compile in a
    // function that returns a string. After a failed write the path is still returned and the test
    // goes on.
    std::string module(const std::string& name, const med_module_design& design)
    {
        std::string path = scratch.file(name);
        EXPECT_TRUE(write_med_file(path, design));
        return path;
    }
    int show(const std::u16string& path, std::function<void(const headless_dialog_api*, void*)> driver = nullptr)
    {
        // Replaced on every call, so a driver from an earlier box cannot act on this one.
        host.driver = driver;
        return the_plugin.info_box(path.c_str(), window_handle(&host));
    }
    // For tests that have opened exactly one box since the list was last cleared. With none
    // recorded it returns an empty static view, so the reference is valid but has no controls;
    // callers assert the control count before they index. The reference points into dialogs_seen
    // and must not be used after that list is cleared or grows.
    const dialog_view& only_dialog()
    {
        EXPECT_EQ(host.dialogs_seen.size(), 1u);
        static dialog_view none;
        return host.dialogs_seen.empty() ? none : host.dialogs_seen[0];
    }
};

// With a single song there is nothing to choose, so the label, list and play button are absent and
// the title carries no "(1/1)". The length of 125000 ms is 125 seconds, shown as 2:05.
TEST_F(InfoBox, AOneSongModuleShowsOnlyItsTextAndTheCloseButton)
{
    med_module_design design = med_design_with_song_lengths(med_format_mmd1, {125000});
    design.annotation = "Made for the test.\nSecond line.";
    std::string path = module("one.mmd1", design);
    module_facts facts = facts_of(path);
    ASSERT_EQ(facts.songs, 1);
    EXPECT_EQ(show(utf16_path(path)), 1);
    const dialog_view& view = only_dialog();
    EXPECT_EQ(view.caption, u"OctaMED module");
    ASSERT_EQ(view.controls.size(), 2u);
    const control_view& text = view.controls[0];
    EXPECT_EQ(text.class_name, u"EDIT");
    EXPECT_EQ(text.style, edit_style);
    EXPECT_EQ(text.id, info_id_text);
    EXPECT_EQ(text.x, 10);
    EXPECT_EQ(text.y, 8);
    EXPECT_EQ(text.width, 360);
    EXPECT_EQ(text.height, 180);
    EXPECT_TRUE(text.has_font);
    EXPECT_EQ(text.text, expected_text(u"Writer Test", facts, u"2:05", u"Made for the test.\r\nSecond line."));
    const control_view& close = view.controls[1];
    EXPECT_EQ(close.class_name, u"BUTTON");
    EXPECT_EQ(close.text, u"Close");
    // Child, visible, tab stop and default push button, so Enter presses it. Its id of 2 is
    // IDCANCEL, the same command that Escape sends.
    EXPECT_EQ(close.style, 0x50010001u);
    EXPECT_EQ(close.id, 2);
    EXPECT_EQ(close.x, 298);
    EXPECT_EQ(close.y, 230);
    EXPECT_EQ(close.width, 72);
    EXPECT_EQ(close.height, 22);
    EXPECT_TRUE(host.message_boxes.empty());
}

TEST_F(InfoBox, SeveralSongsOfAFileThatIsNotPlaying)
{
    std::string path = module("five.mmd1", med_design_with_song_lengths(med_format_mmd1, {125000, 2000, 3000, 4000, 61000}));
    module_facts facts = facts_of(path);
    ASSERT_EQ(facts.songs, 5);
    // Another file plays: a request meant for it would show.
    std::string playing = module("playing.mmd1", med_design_with_song_lengths(med_format_mmd1, {1000, 2000, 3000}));
    // Playback is held, so a request wrongly passed to this other file would remain in
    // song_request for the check below.
    play_held_at(playing, 0);
    EXPECT_EQ(show(utf16_path(path), [](const headless_dialog_api* api, void* dialog) {
                  api->click(dialog, info_id_play);  // disabled: nothing happens
                  EXPECT_FALSE(api->is_ended(dialog));
                  // 0x0111 is WM_COMMAND. Sending it directly goes round the disabled button, so
                  // the dialog procedure has to refuse the command by itself.
                  EXPECT_EQ(api->send(dialog, 0x0111, info_id_play, 0), 0);  // and the command is refused
                  EXPECT_FALSE(api->is_ended(dialog));
                  api->escape(dialog);
              }),
              1);
    EXPECT_EQ(playback.song_request.load(), -1);
    const dialog_view& view = only_dialog();
    ASSERT_EQ(view.controls.size(), 5u);
    // A file that is not playing is described at its first song: number 1 of 5, and that song's
    // 125000 ms as 2:05.
    EXPECT_EQ(view.controls[0].text, expected_text(u"Writer Test (1/5)", facts, u"2:05", u""));
    const control_view& label = view.controls[1];
    EXPECT_EQ(label.class_name, u"STATIC");
    EXPECT_EQ(label.text, u"Song");
    EXPECT_EQ(label.style, 0x50000000u);
    EXPECT_EQ(label.id, -1);
    EXPECT_EQ((std::vector<int>{label.x, label.y, label.width, label.height}), (std::vector<int>{10, 196, 40, 16}));
    const control_view& list = view.controls[2];
    EXPECT_EQ(list.class_name, u"COMBOBOX");
    EXPECT_EQ(list.text, u"");
    // Child, visible, vertical scroll bar, tab stop and drop-down list, which lets the user pick
    // but not type.
    EXPECT_EQ(list.style, 0x50210003u);
    EXPECT_EQ(list.id, info_id_song_list);
    // A combo box's height includes its dropped list, hence 140 here beside a label of 16.
    EXPECT_EQ((std::vector<int>{list.x, list.y, list.width, list.height}), (std::vector<int>{50, 194, 200, 140}));
    EXPECT_EQ(list.items, (std::vector<std::u16string>{u"Song 1  (2:05)", u"Song 2  (0:02)", u"Song 3  (0:03)",
                                                       u"Song 4  (0:04)", u"Song 5  (1:01)"}));
    // The labels count from 1 but the item data holds the zero-based song, the form song_request
    // takes.
    EXPECT_EQ(list.item_data, (std::vector<intptr_t>{0, 1, 2, 3, 4}));
    EXPECT_EQ(list.selection, 0);
    const control_view& play = view.controls[3];
    EXPECT_EQ(play.class_name, u"BUTTON");
    EXPECT_EQ(play.text, u"Play this song");
    EXPECT_EQ(play.style, 0x58010000u);  // disabled
    EXPECT_FALSE(play.enabled);
    EXPECT_EQ(play.id, info_id_play);
    EXPECT_EQ((std::vector<int>{play.x, play.y, play.width, play.height}), (std::vector<int>{260, 192, 110, 22}));
    EXPECT_EQ(view.controls[4].text, u"Close");
    for (const control_view& c : view.controls) EXPECT_TRUE(c.has_font);
}

TEST_F(InfoBox, EveryWayOfClosingEndsTheBoxAndRequestsNothing)
{
    std::string path = module("two.mmd0", med_design_with_song_lengths(med_format_mmd0, {1000, 2000}));
    // The last entry puts 5 in the high word of the command, where Windows carries the
    // notification code. The box must compare only the low word with the id, or this command would
    // be missed.
    const std::function<void(const headless_dialog_api*, void*)> endings[] = {
        [](const headless_dialog_api* api, void* d) { api->click(d, vq_idcancel); },
        [](const headless_dialog_api* api, void* d) { api->escape(d); },
        [](const headless_dialog_api* api, void* d) { api->close_box(d); },
        [](const headless_dialog_api* api, void* d) { api->send(d, 0x0111, vq_idok, 0); },  // Enter
        [](const headless_dialog_api* api, void* d) { api->send(d, 0x0111, vq_idcancel | (5u << 16), 0); },
    };
    for (const auto& ending : endings) {
        host.dialogs_seen.clear();
        bool ended_by_it = false;
        EXPECT_EQ(show(utf16_path(path),
                       [&](const headless_dialog_api* api, void* d) {
                           api->pick(d, info_id_song_list, 1);  // a pick alone does not end it
                           EXPECT_FALSE(api->is_ended(d));
                           ending(api, d);
                           // Read while the driver is still running, so it shows that this ending
                           // closed the box and not that the box went away after the driver
                           // returned.
                           ended_by_it = api->is_ended(d);
                       }),
                  1);
        EXPECT_TRUE(ended_by_it);
        EXPECT_EQ(host.dialogs_seen.size(), 1u);
        EXPECT_EQ(playback.song_request.load(), -1);
    }
}

// Three ways to fail: a sound module of another format, a file with the right first four letters
// and no module behind them, and a path with no file. Each gives one warning and no dialog, and
// the call still returns 1.
TEST_F(InfoBox, FilesThatAreNotMedModulesGetOnlyTheWarning)
{
    std::string protracker = scratch.file("song.mod");
    ASSERT_TRUE(write_bytes_file(protracker, write_protracker_module()));
    std::string junk = scratch.file("junk.med");
    ASSERT_TRUE(write_text_file(junk, "MMD1 but nothing else follows"));
    for (const std::string& path : {protracker, junk, scratch.file("absent.med")}) {
        SCOPED_TRACE(path);
        host.message_boxes.clear();
        EXPECT_EQ(show(utf16_path(path)), 1);
        EXPECT_TRUE(host.dialogs_seen.empty());
        ASSERT_EQ(host.message_boxes.size(), 1u);
        EXPECT_EQ(host.message_boxes[0].text, u"This file is not a MED or OctaMED module.");
        EXPECT_EQ(host.message_boxes[0].caption, u"Quaverly");
        EXPECT_EQ(host.message_boxes[0].flags, 0x30u);  // MB_ICONWARNING, MB_OK
    }
}

// With nothing playing there is no file for an empty or null path to mean, so the call returns 1
// without a dialog and without the warning.
TEST_F(InfoBox, NoPathAndNothingPlayingShowsNothing)
{
    EXPECT_EQ(show(u""), 1);
    EXPECT_EQ(the_plugin.info_box(nullptr, window_handle(&host)), 1);
    EXPECT_TRUE(host.dialogs_seen.empty());
    EXPECT_TRUE(host.message_boxes.empty());
}

// The length is the sum of the songs: 1000 + 2000 + 57000 ms is 60 seconds, shown as 1:00. The
// title drops "(1/3)" because the text no longer speaks of one song, while the list still gives
// each song its own length.
TEST_F(InfoBox, PlayAllShowsTheTotalAndNoSongNumber)
{
    std::string path = module("three.mmd2", med_design_with_song_lengths(med_format_mmd2, {1000, 2000, 57000}));
    module_facts facts = facts_of(path);
    set_current({1, 100, 0, 1});
    show(utf16_path(path));
    const dialog_view& view = only_dialog();
    ASSERT_EQ(view.controls.size(), 5u);
    EXPECT_EQ(view.controls[0].text, expected_text(u"Writer Test", facts, u"1:00", u""));
    EXPECT_EQ(view.controls[2].items,
              (std::vector<std::u16string>{u"Song 1  (0:01)", u"Song 2  (0:02)", u"Song 3  (0:57)"}));
}

// The edit control breaks lines only at CR LF: a bare LF gets its CR, nothing else changes.
TEST_F(InfoBox, CommentLinesEndInCrLf)
{
    // An LF gets a CR only when the unit before it is not already one. So "\n\n" becomes two full
    // pairs, "\r\n" and "\r\r\n" stay as they are, and a CR with no LF after it is left alone.
    struct {
        const char* comment;
        const char16_t* shown;
    } cases[] = {
        {"one\ntwo\nthree", u"one\r\ntwo\r\nthree"},
        {"\nlead and trail\n", u"\r\nlead and trail\r\n"},
        {"kept\r\nas it was", u"kept\r\nas it was"},
        {"blank\n\nline", u"blank\r\n\r\nline"},
        {"lone CR\rstays", u"lone CR\rstays"},
        {"CR CR LF\r\r\n", u"CR CR LF\r\r\n"},
    };
    med_module_design design = med_design_with_song_lengths(med_format_mmd1, {3000});
    for (auto& c : cases) {
        SCOPED_TRACE(c.comment);
        design.annotation = c.comment;
        std::string path = module("lines.mmd1", design);
        module_facts facts = facts_of(path);
        // Cleared in each round because only_dialog expects a single recorded box.
        host.dialogs_seen.clear();
        show(utf16_path(path));
        const dialog_view& view = only_dialog();
        ASSERT_FALSE(view.controls.empty());
        EXPECT_EQ(view.controls[0].text, expected_text(u"Writer Test", facts, u"0:03", c.shown));
    }
}

TEST_F(InfoBox, LongCommentsKeepTheirFirstCharacters)
{
    std::string comment;
    // Every hundredth character, from index 99 on, is a byte above 0x7F; the rest run through the
    // alphabet, so a shifted or wrongly cut text would not match. There is no LF, so no added CR
    // changes the count.
    for (int i = 0; i < 5000; i++) comment.push_back(i % 100 == 99 ? '\xE9' : (char)('a' + i % 26));
    med_module_design design = med_design_with_song_lengths(med_format_mmd1, {3000});
    design.annotation = comment;
    std::string path = module("long.mmd1", design);
    module_facts facts = facts_of(path);
    show(utf16_path(path));
    const dialog_view& view = only_dialog();
    ASSERT_FALSE(view.controls.empty());
    // Of the 5,000 characters the first 1,999 are kept and the rest are dropped without a mark.
    std::u16string kept = widen(comment.substr(0, 1999));
    EXPECT_EQ(kept[99], u'\u00E9');  // bytes above 0x7F widen to the unit of the same value
    EXPECT_EQ(view.controls[0].text, expected_text(u"Writer Test", facts, u"0:03", kept));
}

// Opens the dialog directly with hand-made parameters, because a file's comment is cut long before
// the text buffer is full. The loop fills all units but the last, which the memset left zero as
// the terminator.
TEST_F(InfoBox, ATextOfFiveThousandNineHundredNinetyNineUnitsIsShownWhole)
{
    info_box_params params;
    memset(&params, 0, sizeof params);
    for (int i = 0; i < info_text_units - 1; i++) params.info_text[i] = (char16_t)(u'A' + i % 26);
    params.song_count = 1;
    params.song_durations[0] = 1000;
    host.driver = nullptr;
    // The parameters travel as a pointer in the last argument. They can live on this stack frame
    // because the call returns only after the modal box has ended.
    EXPECT_EQ(run_dialog(window_handle(&host), u"OctaMED module", 250, 170, info_dialog_proc, (intptr_t)&params), 1);
    const dialog_view& view = only_dialog();
    ASSERT_EQ(view.controls.size(), 2u);
    EXPECT_EQ(view.controls[0].text.size(), (size_t)info_text_units - 1);
    EXPECT_EQ(view.controls[0].text, std::u16string(params.info_text));
}

TEST_F(InfoBox, ThePlayingFileIsDescribedWithoutLoadingAndItsSongCanBeChosen)
{
    std::string path = module("five.mmd3", med_design_with_song_lengths(med_format_mmd3, {1000, 2000, 3000, 4000, 5000}));
    module_facts facts = facts_of(path);
    // The empty path and the path in other letter case both mean the playing file.
    std::u16string upper = utf16_path(path);
    // Only ASCII letters are changed. On a case-sensitive file system the new path names no file,
    // so a box that tried to load it would show the warning; the check for no message boxes at the
    // end relies on this.
    for (char16_t& c : upper)
        if (c >= u'a' && c <= u'z') c = (char16_t)(c - u'a' + u'A');
    for (const std::u16string& asked : {std::u16string(), upper}) {
        host.dialogs_seen.clear();
        play_held_at(path, 3);
        // Starts at -2, which is neither a song nor the -1 that means no request, so a driver that
        // never ran cannot pass for either.
        intptr_t song_request_after_play = -2;
        EXPECT_EQ(show(asked,
                       [&](const headless_dialog_api* api, void* dialog) {
                           api->pick(dialog, info_id_song_list, 1);
                           EXPECT_EQ(playback.song_request.load(), -1);  // picking alone requests nothing
                           api->click(dialog, info_id_play);
                           // Read inside the driver while the decode thread is held, before
                           // anything can take the request away.
                           song_request_after_play = playback.song_request.load();
                           EXPECT_TRUE(api->is_ended(dialog));
                       }),
                  1);
        EXPECT_EQ(song_request_after_play, 1);
        const dialog_view& view = only_dialog();
        ASSERT_EQ(view.controls.size(), 5u);
        // The box follows the playing song: zero-based 3 is shown as 4/5, with that song's 4000 ms
        // as 0:04.
        EXPECT_EQ(view.controls[0].text, expected_text(u"Writer Test (4/5)", facts, u"0:04", u""));
        EXPECT_EQ(view.controls[2].selection, 3);
        EXPECT_EQ(view.controls[2].items.size(), 5u);
        EXPECT_TRUE(view.controls[3].enabled);
        EXPECT_EQ(view.controls[3].style, 0x50010000u);
        // Ends this play so the next round starts afresh. That round expects song_request to be -1
        // again, so the request made here must not survive into it.
        stop_playing();
    }
    EXPECT_TRUE(host.message_boxes.empty());
}

TEST_F(InfoBox, PlayWithoutASelectionRequestsNothingButCloses)
{
    std::string path = module("two.mmd1", med_design_with_song_lengths(med_format_mmd1, {1000, 2000}));
    play_held_at(path, 0);
    bool ended = false;
    show(u"", [&](const headless_dialog_api* api, void* dialog) {
        // A CB_SETCURSEL of -1 clears the selection, which otherwise starts on the playing song.
        // The button stays enabled because the empty path means the playing file.
        api->send(api->item(dialog, info_id_song_list), vq_cb_setcursel, (uintptr_t)-1, 0);
        api->click(dialog, info_id_play);
        ended = api->is_ended(dialog);
    });
    EXPECT_TRUE(ended);
    EXPECT_EQ(playback.song_request.load(), -1);
}

TEST_F(InfoBox, TheLastSongPlayingIsShownAsTheLast)
{
    std::string path = module("two.mmd1", med_design_with_song_lengths(med_format_mmd1, {1000, 2000}));
    play_held_at(path, 1);
    show(u"");
    const dialog_view& view = only_dialog();
    ASSERT_EQ(view.controls.size(), 5u);
    EXPECT_EQ(view.controls[2].selection, 1);
    // The search runs on to the CR LF, so nothing may follow the song number on the title line.
    EXPECT_NE(view.controls[0].text.find(u"Title: Writer Test (2/2)\r\n"), std::u16string::npos);
}

// The files differ in name, format, song count and length, so anything taken from the playing one
// would show in the text. The single-song layout also shows that its song number 1 was not carried
// over.
TEST_F(InfoBox, AnotherFileWhileOnePlaysIsLoadedOnItsOwn)
{
    std::string playing_path = module("playing.mmd1", med_design_with_song_lengths(med_format_mmd1, {1000, 2000}));
    med_module_design other_design = med_design_with_song_lengths(med_format_mmd0, {7000});
    other_design.name = "Other";
    std::string other = module("other.mmd0", other_design);
    play_held_at(playing_path, 1);
    show(utf16_path(other));
    const dialog_view& view = only_dialog();
    ASSERT_EQ(view.controls.size(), 2u);
    EXPECT_EQ(view.controls[0].text, expected_text(u"Other", facts_of(other), u"0:07", u""));
}

TEST_F(InfoBox, ChoosingASongOfTheRealPlaybackSwitchesToIt)
{
    std::string path = module("real.mmd1", med_design_with_song_lengths(med_format_mmd1, {60000, 60000, 60000, 60000, 60000}));
    // The session is set up by hand here instead of through play_held_at, since a held decode
    // thread would leave the request pending and the switch could not be seen.
    sim_output_options manual;
    manual.clock = sim_clock_manual;
    manual.keep_pcm = false;
    sim_session_install(sim_session_options(), manual);
    real_playback = true;
    ASSERT_EQ(play_file(path), 0);
    ASSERT_TRUE(request_song(path, 3));
    // The switch happens apart from this thread, so it is waited for. The box must open only after
    // song 3 plays, or it would still show the first one.
    ASSERT_TRUE(wait_until([] { return playing_song() == 3; }, 5000));
    show(u"", [](const headless_dialog_api* api, void* dialog) {
        api->pick(dialog, info_id_song_list, 1);
        api->click(dialog, info_id_play);
    });
    const dialog_view& view = only_dialog();
    ASSERT_EQ(view.controls.size(), 5u);
    EXPECT_NE(view.controls[0].text.find(u"Title: Writer Test (4/5)\r\n"), std::u16string::npos);
    EXPECT_EQ(view.controls[2].selection, 3);
    EXPECT_TRUE(view.controls[3].enabled);
    // A request alone is not enough here: the playback has to take it up and report the zero-based
    // song 1.
    EXPECT_TRUE(wait_until([] { return playing_song() == 1; }, 5000));
}

// The box is modal but the player runs on behind it: when it has moved on to another file by
// the time "Play this song" is pressed, that file is left as it plays.
TEST_F(InfoBox, PlayThisSongReachesOnlyTheFileTheBoxShows)
{
    // Both files have three songs, so the song picked later, zero-based 2, exists in either. A
    // refusal can therefore not come from the number being out of range.
    std::string shown = module("shown.mmd1", med_design_with_song_lengths(med_format_mmd1, {1000, 2000, 3000}));
    std::string next = module("next.mmd1", med_design_with_song_lengths(med_format_mmd1, {1000, 2000, 3000}));
    play_held_at(shown, 0);
    // The driver swaps the playing file while the box is open, after the box has been filled in
    // for the first one.
    show(u"", [&](const headless_dialog_api* api, void* dialog) {
        stop_playing();
        play_held_at(next, 0);
        api->pick(dialog, info_id_song_list, 2);
        api->click(dialog, info_id_play);
    });
    EXPECT_EQ(playback.song_request.load(), -1) << "the file playing now is not the one the box showed";

    EXPECT_EQ(playing_song(), 0);
    // This box opens for the second file, and playback then stops under it. The press must leave
    // no request behind for a later play to pick up.
    show(u"", [&](const headless_dialog_api* api, void* dialog) {
        stop_playing();
        api->pick(dialog, info_id_song_list, 2);
        api->click(dialog, info_id_play);
    });
    EXPECT_EQ(playback.song_request.load(), -1) << "nothing plays any more";
}

TEST_F(InfoBox, AboutNamesTheVersionOfLibxmpInside)
{
    the_plugin.about(window_handle(&host));
    ASSERT_EQ(host.message_boxes.size(), 1u);
    EXPECT_EQ(host.message_boxes[0].caption, u"About Quaverly");
    EXPECT_EQ(host.message_boxes[0].flags, 0x40u);  // MB_ICONINFORMATION, MB_OK
    EXPECT_EQ(host.message_boxes[0].text,
              u"Quaverly 1.0\nWinamp 5.9 input plugin for MED and OctaMED modules.\n\n"
              u"Plays MED 1.12 through OctaMED Soundstudio (MMD0-MMD3, MMDC),\n"
              u"including synth and hybrid instruments, using libxmp " +
                  widen(XMP_VERSION) +
                  u" (MIT).\n\nOctaMED was written by Vantor.\nMIDI-out instruments are not rendered as Amiga audio.");
    // XMP_VERSION comes from the header at build time and xmp_version from the library that is
    // running. Both are made into strings because EXPECT_EQ on two char pointers would compare
    // addresses.
    EXPECT_EQ(std::string(XMP_VERSION), std::string(xmp_version)) << "built with one libxmp, running another";
}

}  // namespace
