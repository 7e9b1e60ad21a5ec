// The transport hooks, with and without a file playing.
#include <gtest/gtest.h>

#include "playback/playback_state.h"
#include "playback_fixture.h"
#include "plugin/plugin_entry.h"
#include "support/settings_checks.h"

namespace {

// Calls the plug-in's hooks as a host would and checks the hook's answer, the shared playback
// state and the calls logged by the simulated output. Volume, pan and pause go straight to the
// open output and are also stored; volume and pan carry over to a file started later, while a new
// play clears the pause. A seek takes another path: the hook posts it in playback.seek_request and
// the decode thread carries it out, so the tests wait for the flush before they look at its
// effect.
class Transport : public PlaybackFixture {
protected:
    // Plays a one-song module of the given length into an output whose clock moves only when
    // the test says, with room for everything, once more than `frames` have been written.
    void play_on_held_clock(int32_t length_ms, int64_t frames)
    {
        sim_output_options manual;
        manual.clock = sim_clock_manual;
        play_waiting(write_module("held.med", med_design_with_song_lengths(med_format_mmd1, {length_ms})),
                     sim_session_options(), manual);
        sim_output_set_room(-1);
        // Decoding runs on another thread, so the frames are awaited for up to five seconds. The
        // comparison is strict: a caller that needs 44100 frames passes 44099.
        ASSERT_TRUE(wait_until([frames] { return sim_output_frames_written() > frames; }, 5000));
    }
};

TEST_F(Transport, NothingPlayingReportsIdleValuesAndCallsNoOutput)
{
    sim_session_install();
    EXPECT_EQ(the_plugin.length(), -1000) << "the player reads -1000 as unknown, 0 as one second";
    EXPECT_EQ(the_plugin.output_time(), 0);
    EXPECT_EQ(the_plugin.is_paused(), 0);
    the_plugin.set_output_time(1234);
    EXPECT_EQ(playback.seek_request.load(), -1) << "a seek with nothing playing is dropped";
    the_plugin.set_volume(300);
    EXPECT_EQ(playback.volume, 255);
    the_plugin.set_volume(12);
    EXPECT_EQ(playback.volume, 12);
    the_plugin.set_pan(-200);
    EXPECT_EQ(playback.pan, -127);
    the_plugin.pause();
    EXPECT_EQ(the_plugin.is_paused(), 1);
    the_plugin.unpause();
    EXPECT_EQ(the_plugin.is_paused(), 0);
    // Paused again on purpose: the play below has to start from a set pause to show that it clears
    // it.
    the_plugin.pause();
    EXPECT_TRUE(sim_events().empty()) << "an output call with no output open";

    // The stored values reach the next file's output; its play clears the pause.
    std::string path = three_songs();
    ASSERT_EQ(play_file(path), 0);
    EXPECT_EQ(the_plugin.is_paused(), 0);
    EXPECT_EQ(sim_output_volume(), 12);
    EXPECT_EQ(sim_output_pan(), -127);
}

TEST_F(Transport, VolumeAndPanAreClampedStoredAndForwarded)
{
    struct {
        bool volume;  // else pan
        int given, stored;
    } cases[] = {
        {true, 300, 255}, {true, -5, 0}, {true, 255, 255}, {true, 0, 0}, {true, 128, 128},
        {false, 200, 127}, {false, -200, -127}, {false, 127, 127}, {false, -127, -127}, {false, 0, 0}, {false, -3, -3},
    };
    play_waiting(three_songs());
    for (auto& c : cases) {
        SCOPED_TRACE((c.volume ? "volume " : "pan ") + std::to_string(c.given));
        // Starting the file may have logged calls of its own; with the log emptied, exactly one
        // call must come from the hook under test.
        sim_events_clear();
        if (c.volume) the_plugin.set_volume(c.given);
        else the_plugin.set_pan(c.given);
        auto calls = sim_events_of(c.volume ? ev_set_volume : ev_set_pan);
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].a, c.stored);
        EXPECT_EQ(c.volume ? playback.volume : playback.pan, c.stored);
    }
}

TEST_F(Transport, PauseAndUnpauseReachTheOutputAndTheFlag)
{
    play_waiting(three_songs());
    sim_events_clear();
    the_plugin.pause();
    EXPECT_EQ(the_plugin.is_paused(), 1);
    EXPECT_EQ(playback.pause_flag.load(), 1);
    the_plugin.unpause();
    EXPECT_EQ(the_plugin.is_paused(), 0);
    auto pauses = sim_events_of(ev_pause);
    ASSERT_EQ(pauses.size(), 2u);
    EXPECT_EQ(pauses[0].a, 1);
    EXPECT_EQ(pauses[1].a, 0);
    // Unlike a seek, a pause is not handed to the decode thread: the hook calls the output before
    // it returns.
    for (auto& e : pauses) EXPECT_EQ(e.thread, std::this_thread::get_id());
}

TEST_F(Transport, OutputTimeIsTheOutputsClockUnchanged)
{
    ASSERT_NO_FATAL_FAILURE(play_on_held_clock(20000, 44100 - 1));
    // The amount is in bytes: 44100 * 4 is one second of 16-bit stereo, so half of it is 88200
    // bytes, or 500 ms.
    sim_output_play(44100 * 4 / 2);  // half a second played
    EXPECT_EQ(the_plugin.output_time(), 500);
    the_plugin.set_output_time(1700);
    ASSERT_TRUE(wait_for_flushes(1));
    EXPECT_EQ(the_plugin.output_time(), 1700);
}

TEST_F(Transport, OutputTimeNeverPassesTheLength)
{
    // 1000 ms is 44100 frames, 76.6 blocks: the last whole block puts the output's clock
    // about 6 ms past the song's end.
    ASSERT_NO_FATAL_FAILURE(play_on_held_clock(1000, 44100));
    sim_output_play(-1);  // everything written has played
    // Guards the test's premise: 77 blocks of 576 frames are 44352 frames, which come to 1005 ms.
    // Without that overshoot the check below would pass even if the hook never limited the time.
    EXPECT_GT(sim_output_frames_written() * 1000 / 44100, 1000) << "the fixture no longer runs past the end";
    EXPECT_EQ(the_plugin.output_time(), 1000);
    EXPECT_EQ(the_plugin.length(), 1000);
}

TEST_F(Transport, SetOutputTimePostsASeekForTheThread)
{
    struct {
        // A negative time has to become 0 before it is posted, because -1 in seek_request means
        // that no seek is waiting.
        int given, flushed;
    } cases[] = {{-50, 0}, {0, 0}, {800, 800}};
    std::string path = three_songs();
    for (auto& c : cases) {
        SCOPED_TRACE("set-output-time " + std::to_string(c.given));
        play_waiting(path);
        the_plugin.set_output_time(c.given);
        ASSERT_TRUE(wait_for_flushes(1));
        auto flushes = sim_events_of(ev_flush);
        EXPECT_EQ(flushes[0].a, c.flushed);
        EXPECT_NE(flushes[0].thread, std::this_thread::get_id()) << "the seek ran on the host's thread";
        EXPECT_EQ(playback.seek_request.load(), -1);
        stop_playback();
    }
}

TEST_F(Transport, LengthIsTheSongOrTheWholeFile)
{
    std::string path = three_songs();
    play_waiting(path);
    EXPECT_EQ(the_plugin.length(), 1000);
    stop_playback();
    // Switched between two plays of the same file, so that the 1000 ms and 6000 ms answers differ
    // by this setting alone.
    set_play_all(1);
    play_waiting(path);
    EXPECT_EQ(the_plugin.length(), 6000);
    stop_playback();
    play_waiting(no_orders());
    EXPECT_EQ(the_plugin.length(), -1000) << "a zero length is reported as unknown";
}

}  // namespace
