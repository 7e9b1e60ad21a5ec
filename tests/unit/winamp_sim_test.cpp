// The plug-in as the simulated player (tools/winamp_sim) takes it: which file it loads, how it
// starts the plug-in, its equaliser, an output swapped under a playing file, and what the
// playlist shows. Each of these is a way the real player breaks a plug-in that gets it wrong.
#include <gtest/gtest.h>

#include <filesystem>

#include "playback/playback_state.h"
#include "playback_fixture.h"
#include "support/scratch_folder.h"
#include "support/test_folder.h"
#include "plugin/plugin_entry.h"

namespace {

namespace fs = std::filesystem;

#ifdef _WIN32
// Drives the simulated player and checks that it is as strict as these tests need it to be, then
// runs the plug-in inside it. The loading tests follow a plug-in from file name through version
// check to start, where the order of init and slot filling matters. The output tests call the
// simulated output directly, and the fixture tests play files through session, decode thread and
// output together. The death tests misuse the host's hooks and expect the process to end with a
// message naming the mistake. Hook, session and output state is shared by the process, so tests
// reset or restore what they change.
const char* const library_ending = ".dll";
#else
const char* const library_ending = ".so";
#endif

// The rows show that the file name alone counts, whatever the folder is called, that case is
// ignored, and that the ending must be the platform's own.
TEST(WinampSimLoading, OnlyFilesNamedInUnderscoreAreLoaded)
{
    struct {
        const char16_t* path;
        bool loaded;
    } cases[] = {
#ifdef _WIN32
        {u"in_velloq.dll", true},   {u"C:\\Winamp\\Plugins\\IN_VELLOQ.DLL", true}, {u"In_Velloq.Dll", true},
        {u"velloq.dll", false},     {u"in-velloq.dll", false}, {u"C:\\in_\\velloq.dll", false},
        {u"xin_velloq.dll", false}, {u"in_velloq.ini", false}, {u"in_velloq.so", false},
#else
        {u"/opt/in_velloq.so", true}, {u"/opt/IN_VELLOQ.SO", true}, {u"In_Velloq.So", true},
        {u"/opt/velloq.so", false},   {u"in-velloq.so", false},    {u"/in_/velloq.so", false},
        {u"xin_velloq.so", false},    {u"in_velloq.ini", false},   {u"in_velloq.dll", false},
#endif
    };
    // A failing row is reported by its index, the distance of c from the start of the array, since
    // the path is UTF-16 and cannot go into the message as it stands.
    for (const auto& c : cases)
        EXPECT_EQ(sim_plugin_file_name_ok(c.path) != 0, c.loaded) << (int)(&c - cases);
}

TEST(WinampSimLoading, TheBuiltPluginIsLoadedAndACopyUnderAnotherNameIsNot)
{
    fs::path built = fs::u8path(VELLOQ_PLUGIN_FILE);
    EXPECT_EQ(built.filename().u8string(), std::string("in_velloq") + library_ending)
        << "the player loads only files named in_*";

    scratch_folder scratch;
    ASSERT_FALSE(scratch.path.empty());
    // Both copies hold the same bytes, so a difference in loading can come from the name alone.
    fs::path renamed = fs::u8path(scratch.path) / (std::string("velloq") + library_ending);
    fs::path kept = fs::u8path(scratch.path) / (std::string("IN_velloq") + library_ending);
    // With an error_code, copy_file reports a failure instead of throwing, and the assertion can
    // print the reason.
    std::error_code error;
    fs::copy_file(built, renamed, fs::copy_options::overwrite_existing, error);
    ASSERT_FALSE(error) << error.message();
    fs::copy_file(built, kept, fs::copy_options::overwrite_existing, error);
    ASSERT_FALSE(error) << error.message();

    static sim_player refused, loaded;  // large
    char reason[512] = {0};
    EXPECT_NE(sim_player_load(&refused, u16_path(renamed).c_str(), reason, (int)sizeof reason), 0);
    EXPECT_NE(std::string(reason).find("in_*"), std::string::npos) << reason;
    EXPECT_EQ(refused.record, nullptr);

    ASSERT_EQ(sim_player_load(&loaded, u16_path(kept).c_str(), reason, (int)sizeof reason), 0) << reason;
    ASSERT_NE(loaded.record, nullptr);
    // Compared as unsigned because the record keeps the version in an int, where a set top bit
    // would make it negative.
    EXPECT_EQ((uint32_t)loaded.record->version, (uint32_t)plugin_interface_version);
    // Never started: released, so that its folder can go (Windows keeps a loaded file).
    sim_library_close(loaded.library);
    // The record lies inside the library just closed, so neither pointer may be used after this.
    loaded.library = nullptr;
    loaded.record = nullptr;
}

// A record of this test's own, to see the order in which the player starts a plug-in.
struct start_probe {
    // Filled in by probe_init while the player is inside the call, and read by the test
    // afterwards; init_answer goes the other way and is set before the start.
    int init_calls;
    int set_info_empty_during_init;
    int service_written_before_init;
    int init_answer;
};
// Global because the init hook takes no argument through which a test could hand it its own data.
start_probe probe;
plugin_record probe_record;

int VQ_HOOK probe_init(void)
{
    probe.init_calls++;
    // Has to be noted here: once init returns, the player fills set-info, and the record no longer
    // shows what the plug-in saw during the call.
    probe.set_info_empty_during_init = probe_record.set_info == nullptr;
    probe.service_written_before_init = sim_view(&probe_record)->service != nullptr;
    return probe.init_answer;
}

TEST(WinampSimLoading, StartFillsSetInfoAfterInitWritesTheServiceSlotAndDropsAFailedPlugin)
{
    struct {
        const char* what;
        uint32_t version;
        int init_answer;
        bool started;
        bool service;
    } cases[] = {
        {"start-up status, init succeeds", plugin_interface_version, plugin_init_success, true, true},
        {"start-up status, init fails", plugin_interface_version, plugin_init_failure, false, true},
        {"no start-up status: init's answer is not read", plugin_interface_unicode | 0x101u, plugin_init_failure, true,
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Probe and record both start afresh, or slots filled for the previous row would still be
        // there when this row checks that they are empty.
        probe = start_probe();
        probe.init_answer = c.init_answer;
        probe_record = plugin_record();
        probe_record.version = (int)c.version;
        probe_record.init = probe_init;
        sim_player player;
        sim_player_adopt(&player, &probe_record, nullptr);
        char error[256] = {0};
        // Start returns 0 for success. In the third row it must do so although init reports
        // failure, because that version lacks the start-up status bits that make the player read
        // the answer.
        EXPECT_EQ(sim_player_start(&player, nullptr, error, (int)sizeof error) == 0, c.started) << error;
        EXPECT_EQ(probe.init_calls, 1);
        EXPECT_EQ(probe.set_info_empty_during_init, 1) << "the player fills set-info only after init";
        EXPECT_EQ(probe.service_written_before_init, c.service ? 1 : 0);
        EXPECT_EQ(player.record != nullptr, c.started);
        if (c.started) {
            EXPECT_NE((void*)probe_record.set_info, nullptr);
            EXPECT_EQ((void*)probe_record.output, nullptr) << "the player chooses the output before each play";
            EXPECT_NE(probe_record.vis_unused_28, nullptr) << "the player fills every host slot";
            EXPECT_NE(probe_record.vis_unused_32, nullptr);
        }
    }
}

// Only the top byte is ignored: 0xFF000101 becomes 0x101 and is accepted, while 0x00100101 keeps
// its extra bit and is refused.
TEST(WinampSimLoading, TheVersionCheckTakesAwayTheUnicodeAndStartUpBits)
{
    struct {
        uint32_t version;
        bool accepted;
    } cases[] = {
        {0x101u, true},       {0x100u, true},       {0x0F000101u, true},  {0xF0000100u, true},
        {0xFF000101u, true},  {0x102u, false},      {0xFF000102u, false}, {0x00100101u, false},
        {0u, false},
    };
    for (const auto& c : cases) EXPECT_EQ(sim_version_accepted(c.version) != 0, c.accepted) << std::hex << c.version;
}

TEST(WinampSimLoading, ThePluginStartedInThisProcessGotTheServiceSlot)
{
    sim_session_install();
    EXPECT_TRUE(sim_session_player()->started);
    EXPECT_NE(sim_view(&the_plugin)->service, nullptr) << "written under the start-up status bits";
    EXPECT_NE((void*)the_plugin.set_info, nullptr);
    sim_session_uninstall();
}

// The rule works like a division by 1000 that drops the fraction, where -1 stays as unknown and 0
// is raised to 1. So 1999 gives 1, and -999 gives 0 and then 1, while -1000 is the unknown length.
TEST(WinampSimDisplay, LengthsAreShownByThePlayersRule)
{
    struct {
        int length_ms;
        int shown_s;
    } cases[] = {
        {-1000, -1}, {0, 1}, {1, 1}, {999, 1}, {1000, 1}, {1999, 1}, {2000, 2}, {61000, 61}, {-1, 1}, {-999, 1},
    };
    for (const auto& c : cases) EXPECT_EQ(sim_shown_length_s(c.length_ms), c.shown_s) << c.length_ms;
}

// The playlist takes what describe_file reports without the main display's one-second floor.
TEST(WinampSimDisplay, PlaylistLengthsHaveNoOneSecondFloor)
{
    // Here -1 means unknown by itself. Plain division would turn it into 0, a known length of no
    // seconds, so negative lengths need a case of their own.
    struct {
        int length_ms;
        int shown_s;
    } cases[] = {{-1, -1}, {0, 0}, {999, 0}, {1000, 1}, {61999, 61}, {-1000, -1}};
    for (const auto& c : cases) EXPECT_EQ(sim_playlist_length_s(c.length_ms), c.shown_s) << c.length_ms;
}

// The player's main window answers IPC_GET_PLAYING_FILENAME with its current entry, which
// moves while nothing plays.
TEST(WinampSimDisplay, TheMainWindowNamesTheCurrentEntry)
{
    intptr_t answer = 0;
    sim_playlist_set_current(u"C:\\music\\a.med");
    // The result says whether the window handled the message; the answer itself is a pointer to
    // the file name, carried in an integer.
    ASSERT_EQ(sim_player_window_answer(0x0400, 0, 3031, &answer), 1);
    EXPECT_EQ(std::u16string((const char16_t*)answer), u"C:\\music\\a.med");
    sim_playlist_set_current(u"b.med");
    ASSERT_EQ(sim_player_window_answer(0x0400, 0, 3031, &answer), 1);
    EXPECT_EQ(std::u16string((const char16_t*)answer), u"b.med");
    // Another request number, and below it another message number, must both go unhandled: the two
    // have to match together.
    EXPECT_EQ(sim_player_window_answer(0x0400, 0, 243, &answer), 0);
    EXPECT_EQ(sim_player_window_answer(0x0401, 0, 3031, &answer), 0);
}

TEST(WinampSimOutput, WhilePausedWritesAreRefusedAndThereIsNoRoom)
{
    sim_output_reset();
    output_module* out = sim_output_module();
    ASSERT_GT(out->open(44100, 2, 16, -1, -1), 0);
    char block[2304] = {0};
    // A write returns 0 when it is taken. The block is 2304 bytes, which is 576 frames of 16-bit
    // stereo.
    EXPECT_EQ(out->write(block, 2304), 0);
    EXPECT_GT(out->can_write(), 0);
    EXPECT_EQ(out->pause(1), 0) << "was not paused";
    EXPECT_EQ(out->can_write(), 0);
    EXPECT_NE(out->write(block, 2304), 0);
    EXPECT_EQ(out->pause(0), 1) << "was paused";
    EXPECT_EQ(out->write(block, 2304), 0);
    out->close();
    EXPECT_EQ(out->can_write(), 0) << "closed";
    EXPECT_NE(out->write(block, 2304), 0);
    EXPECT_GT(out->open(44100, 2, 16, -1, -1), 0) << "opened again after close";
    EXPECT_EQ(out->write(block, 2304), 0);
    out->close();
    sim_output_stats stats;
    sim_output_read_stats(&stats);
    EXPECT_EQ(stats.opens, 2);
    EXPECT_EQ(stats.closes, 2);
    EXPECT_EQ(stats.refused_writes, 2);
    // Three writes were taken: before the pause, after it, and after the second open. Opening
    // again does not reset the frame count, and refused blocks are not in it.
    EXPECT_EQ(sim_output_frames_written(), 3 * 576);
}

TEST(WinampSimOutput, TheClocksStopAtTheLargestTime)
{
    sim_output_options manual;
    manual.clock = sim_clock_manual;
    sim_output_reset(manual);
    output_module* out = sim_output_module();
    ASSERT_GT(out->open(44100, 2, 16, -1, -1), 0);
    // Sets the clock 10 ms before the largest 32-bit time. The second of audio written next would
    // carry it 990 ms past that, where a plain sum would overflow.
    out->flush(2147483647 - 10);
    std::vector<char> second(44100 * 4);
    ASSERT_EQ(out->write(second.data(), (int)second.size()), 0);
    EXPECT_EQ(out->written_time(), 2147483647);
    // The manual clock has not moved, so the played time still stands at the flush position
    // although the written time is already at its limit.
    EXPECT_EQ(out->output_time(), 2147483647 - 10);
    sim_output_play(-1);
    EXPECT_EQ(out->output_time(), 2147483647);
    out->close();
}

TEST(WinampSimOutput, TheStandInHasNoPauseAndAnswersAsThePlayersDoes)
{
    output_module* standin = sim_output_standin_module();
    sim_events_enable(true);
    sim_events_clear();
    // An empty slot, so code that pauses whichever output is current has to check it before
    // calling.
    EXPECT_EQ((void*)standin->pause, nullptr);
    EXPECT_EQ(standin->open(44100, 2, 16, -1, -1), 0);
    EXPECT_EQ(standin->can_write(), 65536);
    EXPECT_EQ(standin->is_playing(), 0);
    EXPECT_EQ(standin->output_time(), 0);
    EXPECT_EQ(standin->written_time(), 0);
    standin->close();
    // Open, can_write, is_playing, output_time, written_time and close make the six; looking at
    // the pause slot is not a call.
    EXPECT_EQ(sim_events_count(ev_standin_call), 6);
}

// Adds nothing to the fixture; it gives these tests a suite name of their own.
class WinampSim : public PlaybackFixture {};

TEST_F(WinampSim, AnUnknownLengthIsShownAsUnknown)
{
    sim_session_install();
    EXPECT_EQ(sim_shown_length_s(the_plugin.length()), -1) << "nothing plays";
    play_waiting(three_songs());
    EXPECT_EQ(sim_shown_length_s(the_plugin.length()), 1);
    stop_playback();
    play_waiting(no_orders());  // libxmp's length of 0 is no length
    EXPECT_EQ(sim_shown_length_s(the_plugin.length()), -1);
    char16_t title[sim_title_capacity];
    int shown = 0, length = 0;
    // The playlist gets its length from describe_file rather than from the length hook, so the
    // unknown length is checked on both ways; here it is -1, not -1000.
    sim_player_current_entry(sim_session_player(), title, sim_title_capacity, &shown, &length);
    EXPECT_EQ(length, -1) << "describe_file's unknown length";
    EXPECT_EQ(shown, -1);
}

TEST_F(WinampSim, ThePlaylistKeepsTheTitleAfterStop)
{
    med_module_design tune = med_design_with_song_lengths(med_format_mmd1, {1500});
    tune.name = "Kept";
    play_waiting(write_module("kept.mmd1", tune));
    char16_t playing[sim_title_capacity], stopped[sim_title_capacity];
    int playing_s = 0, stopped_s = 0;
    sim_player_current_entry(sim_session_player(), playing, sim_title_capacity, &playing_s, nullptr);
    the_plugin.stop();
    sim_player_current_entry(sim_session_player(), stopped, sim_title_capacity, &stopped_s, nullptr);
    EXPECT_EQ(std::u16string(playing), u"Kept");
    EXPECT_EQ(std::u16string(stopped), u"Kept") << "the playlist asks with a null path right after stop";
    // The 1500 ms song shows as one whole second, and stopping must not turn that into an unknown
    // length.
    EXPECT_EQ(stopped_s, 1);
}

TEST_F(WinampSim, TheEqualiserGetsTheChannelsSetInfoAnnounced)
{
    std::string path = write_module("eq.med", med_design_with_song_lengths(med_format_mmd0, {500}));
    sim_session_options eq_only;
    eq_only.equaliser = true;
    sim_session_install(eq_only);
    ASSERT_EQ(play_file(path), 0);
    // Played to the end so that the log and the recorded audio cover the whole song before they
    // are compared.
    ASSERT_TRUE(wait_for_end_of_stream(10000));
    stop_playback();
    sim_hook_stats stats;
    sim_hooks_read_stats(&stats);
    EXPECT_EQ(stats.equaliser_channels, 2);
    EXPECT_GT(stats.dsp_calls, 0) << "DSP-active answered 2: the equaliser runs on every block";
    for (const sim_event& d : sim_events_of(ev_dsp_do_samples)) EXPECT_EQ(d.c, 2);
    // A plain comparison inside EXPECT_TRUE keeps a failure from printing the whole of both
    // recordings.
    EXPECT_TRUE(sim_output_pcm() == reference_render(path, reference_options())) << "the equaliser keeps the audio";
}

TEST_F(WinampSim, AnOutputSwappedUnderAPlayingFileIsNeverUsedByIt)
{
    std::string path = three_songs();
    sim_output_options manual;
    manual.clock = sim_clock_manual;
    // Room for eight blocks of 576 frames at 4 bytes each. With the clock held, nothing drains, so
    // the decode thread soon has to wait for room.
    manual.capacity = 576 * 4 * 8;
    sim_session_install(sim_session_options(), manual);
    ASSERT_EQ(play_file(path), 0);
    ASSERT_TRUE(wait_until([] { return sim_output_frames_written() >= 576 * 7; }, 10000));
    output_module* opened = the_plugin.output;
    the_plugin.output = sim_output_standin_module();  // the player converts a file meanwhile

    the_plugin.pause();
    EXPECT_TRUE(sim_output_is_paused()) << "pause reached the output play opened";
    the_plugin.unpause();
    EXPECT_FALSE(sim_output_is_paused());
    int64_t before = sim_output_frames_written();
    ASSERT_TRUE(wait_until(
        [before] {
            // Each poll plays what has been written and so makes room. More than eight further
            // blocks exceed what the buffer can hold at once, so the thread must have kept writing
            // after the swap.
            sim_output_play(-1);
            return sim_output_frames_written() > before + 576 * 8;
        },
        10000))
        << "the decode thread went on writing to the output it opened";
    the_plugin.set_volume(90);
    EXPECT_EQ(sim_output_volume(), 90);
    the_plugin.stop();
    EXPECT_FALSE(sim_output_is_open()) << "stop closed the output play opened";
    // Checked after stop, so that it covers the pause, the volume change, the decoding and the
    // close alike.
    EXPECT_EQ(sim_events_count(ev_standin_call), 0) << "the stand-in was called";
    EXPECT_EQ(sim_events_count(ev_close), 1);
    // The record outlives this test, so it gets its own output back.
    the_plugin.output = opened;
}

#if GTEST_HAS_DEATH_TEST && !defined(_WIN32)
TEST(WinampSimDeathTest, MoreDspChannelsThanSetInfoAnnouncedFailsLoudly)
{
    // The threadsafe style runs the test anew in a child process, which suits a program that has
    // already started threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The whole misuse happens in the child, so the hooks of the test process keep their state.
    // Set-info announces one channel, then the DSP call hands over two.
    EXPECT_DEATH(
        {
            sim_hook_options eq;
            eq.equaliser = true;
            sim_hooks_reset(eq);
            sim_in_module record = {};
            sim_hooks_fill(&record);
            sim_hooks_fill_set_info(&record);
            record.set_info(1411, 44, 1, 1);
            short block[576 * 2] = {0};
            record.dsp_do_samples(block, 576, 16, 2, 44100);
        },
        "set-info announced 1");
}

// The player's title buffer is 2048 units: one more is a write into its stack.
plugin_record overrunning_record;
void VQ_HOOK write_2049_units(const char16_t*, char16_t* title, int* length_ms)
{
    // Fills the buffer's 2048 units with text, so the terminator after it becomes unit 2049.
    for (int i = 0; i < 2048; i++) title[i] = u'x';
    title[2048] = 0;
    *length_ms = -1;
}

TEST(WinampSimDeathTest, ATitleWrittenPastThePlayersBufferFailsLoudly)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    overrunning_record.describe_file = write_2049_units;
    sim_player player;
    sim_player_adopt(&player, &overrunning_record, nullptr);
    char16_t title[16];
    int shown = 0;
    // The 16 units here are where the player copies its result to; the overrun concerns the larger
    // buffer it hands to describe_file.
    EXPECT_DEATH(sim_player_current_entry(&player, title, 16, &shown, nullptr), "2048-unit title buffer");
}

TEST(WinampSimDeathTest, VisualisationBeforeThePlayerStartedItFailsLoudly)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    sim_in_module record = {};
    sim_hooks_reset();
    sim_hooks_fill(&record);
    sim_hooks_start_visualisation(false);
    EXPECT_DEATH(record.vis_deinit(), "slot 26");
    EXPECT_DEATH(record.vis_init(30, 44100), "slot 25");
    // The switch above was also turned off in the test process itself, where the deaths do not
    // happen, so it is turned on again for later tests.
    sim_hooks_start_visualisation(true);
}

TEST(WinampSimDeathTest, TheVisualisationSlotsNobodyCallsFailLoudly)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    sim_in_module record = {};
    sim_hooks_reset();
    sim_hooks_fill(&record);
    // One child process for each call: the first failure ends its process, and a shared one would
    // leave the remaining slots untried.
    EXPECT_DEATH(record.spectrum_mode(), "slot 28");
    EXPECT_DEATH(record.spectrum_add(nullptr, 0, 0), "slot 29");
    EXPECT_DEATH(record.scope_mode(nullptr, nullptr), "slot 31");
    EXPECT_DEATH(record.scope_add(nullptr, 0), "slot 32");
}
#endif

}  // namespace
