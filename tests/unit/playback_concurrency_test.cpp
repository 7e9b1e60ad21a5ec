// The host's thread against a running decode thread: random transport calls, requests,
// settings changes, stops and new plays for a bounded time. Meant for the ThreadSanitizer
// build as much as for the plain one; every test name here contains "Concurrency".
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <random>
#include <thread>

#include "platform/thread_seam.h"
#include "playback/decode_session.h"
#include "playback/now_playing.h"
#include "playback/playback_state.h"
#include "playback_fixture.h"
#include "sim_converter.h"
#include "plugin/plugin_entry.h"
#include "support/settings_checks.h"

namespace {

// Drives the plug-in's transport hooks from the test thread while a decode thread runs, and in the
// last two tests while a converter worker thread plays a second file as well. The assertions hold
// whatever the interleaving: a stop leaves no thread pointer behind, and no output event or
// end-of-stream post may follow it. Random choices come from fixed seeds, so the generators yield
// the same numbers on each run although the thread timing differs. Upper limits on time turn a
// lost wake-up or a deadlock-like wait into a failed check where the call does return.
class PlaybackConcurrency : public PlaybackFixture {};

TEST_F(PlaybackConcurrency, RandomTransportRequestsAndStopsAgainstAPlayingModule)
{
    med_module_design echoed = med_design_with_song_lengths(med_format_mmd2, {1000, 2000, 3000});
    echoed.echo_type = 1;
    echoed.echo_depth = 2;
    echoed.echo_length = 80;
    // Changing file also changes format, number of songs and echo. The last has a single 300 ms
    // song, about 38 ms at eight times speed, so the end of a stream can fall among the random
    // calls.
    const std::string files[] = {
        write_module("echoed.mmd2", echoed),
        three_songs(med_format_mmd3),
        write_module("short.med", med_design_with_song_lengths(med_format_mmd0, {300})),
    };
    // 16384 bytes hold 4096 frames of 16-bit stereo, so the decode thread soon finds the output
    // full and has to wait for room, which puts stops and requests against a waiting thread as
    // well as a writing one. The samples are not compared here, so none are kept.
    sim_output_options clock;
    clock.clock = sim_clock_realtime;
    clock.realtime_speed = 8;
    clock.capacity = 16384;
    clock.keep_pcm = false;
    sim_session_options host;
    host.dsp = sim_dsp_identity;
    sim_session_install(host, clock);

    std::mt19937 random(20240611);
    auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    std::string playing = files[0];
    ASSERT_EQ(play_file(playing), 0);
    int plays = 1, stops = 0;
    auto longest_stop = std::chrono::steady_clock::duration::zero();
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (std::chrono::steady_clock::now() < end) {
        // Both bounds are included: of the 24 values, 0 to 10 have cases of their own and the
        // other 13 sleep for up to 3 ms, which gives the decode thread time to get on between
        // calls.
        switch (pick(0, 23)) {
        // The range runs below zero and past the 6000 ms that the longest file lasts with all its
        // songs together.
        case 0: the_plugin.set_output_time(pick(-100, 7000)); break;
        // No file has more than three songs, so four candidates include at least one that does not
        // exist.
        case 1: request_song(playing, pick(0, 3)); break;
        case 2: the_plugin.pause(); break;
        case 3: the_plugin.unpause(); break;
        case 4: the_plugin.set_volume(pick(-50, 300)); break;
        case 5: the_plugin.set_pan(pick(-200, 200)); break;
        case 6: playback_note_settings_changed(); break;
        case 7:
            // -1000 is what the hook answers when nothing plays; a length of 0 must never reach
            // the player.
            EXPECT_TRUE(the_plugin.length() > 0 || the_plugin.length() == -1000);
            EXPECT_GE(the_plugin.output_time(), 0);
            EXPECT_LE(the_plugin.is_paused(), 1);
            break;
        case 8: {
            auto started = std::chrono::steady_clock::now();
            the_plugin.stop();
            auto took = std::chrono::steady_clock::now() - started;
            if (took > longest_stop) longest_stop = took;
            stops++;
            // Checked at once and without polling: stop() has to see the thread out before it
            // returns, and the settings changes below depend on that.
            EXPECT_EQ(playback.thread, nullptr);
            EXPECT_EQ(platform_threads_running(), 0);
            // Settings change only while nothing plays: the thread reads them unlocked.
            set_play_all(pick(0, 1));
            set_interpolation(pick(0, 2));
            set_separation(pick(0, 100));
            break;
        }
        case 9:
            // While a thread exists, three draws in four leave it alone and the fourth goes on to
            // replace the running play. With no thread, the && draws no number and a new play
            // always starts.
            if (playback.thread && pick(0, 3) != 0) break;  // mostly plays what is stopped
            [[fallthrough]];
        case 10: {
            auto started = std::chrono::steady_clock::now();
            // Set before the play so that later song requests name the file that is then playing.
            playing = files[pick(0, 2)];
            EXPECT_EQ(play_file(playing), 0);
            auto took = std::chrono::steady_clock::now() - started;
            // A play counts towards the same limit as a stop, since starting over a running file
            // has to wait for the old thread to end.
            if (took > longest_stop) longest_stop = took;
            plays++;
            break;
        }
        default: std::this_thread::sleep_for(std::chrono::microseconds(pick(0, 3000))); break;
        }
    }
    the_plugin.stop();
    // The count is taken only after stop() has returned, so any event added during the next 50 ms
    // comes from a thread that outlived it.
    size_t after_stop = sim_events().size();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(sim_events().size(), after_stop) << "a decode thread acted after the last stop";
    EXPECT_EQ(platform_threads_running(), 0);
    EXPECT_LT(longest_stop, std::chrono::seconds(2)) << "a stop or play waited long for the thread";
    // Without this the test could pass with a decode thread that never reached the output.
    EXPECT_GT(sim_events_count(ev_write), 0) << "nothing was ever played";
    printf("%d plays, %d stops, %d writes, %d flushes, %d posts\n", plays, stops, sim_events_count(ev_write),
           sim_events_count(ev_flush), sim_events_count(ev_post));
}

TEST_F(PlaybackConcurrency, EndOfStreamRacesAgainstStop)
{
    // Short files that end while the host stops them: at most one end-of-stream message per
    // playback, none after the stop.
    std::string path = write_module("tiny.med", med_design_with_song_lengths(med_format_mmd0, {100}));
    sim_output_options fast;
    fast.keep_pcm = false;
    sim_session_install(sim_session_options(), fast);
    std::mt19937 random(7);
    for (int round = 0; round < 60; round++) {
        // The session is installed once for all 60 rounds, so the record is emptied here to make
        // the count below belong to this round alone.
        sim_events_clear();
        ASSERT_EQ(play_file(path), 0);
        // A delay of 0 to 3 ms lets the stop land at different stages of the short playback,
        // before or after its end.
        std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(0, 3000)(random)));
        the_plugin.stop();
        // A post made before the stop took effect is legitimate, so the count may be 0 or 1; what
        // matters is that it no longer changes afterwards.
        int posts = posted(host_message_end_of_stream);
        EXPECT_LE(posts, 1);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_EQ(posted(host_message_end_of_stream), posts) << "posted after the stop";
    }
    EXPECT_EQ(platform_threads_running(), 0);
}

// The player's converter (format converter, CD burner, ReplayGain scan) plays a file on its own
// worker thread with its stand-in output while the main thread goes on calling the playing
// file's hooks, and stops it (OutputPluginAudioStream.cpp). Every round ends idle.
TEST_F(PlaybackConcurrency, ConvertingOnAWorkerThreadWhileTheMainThreadPlaysAndStops)
{
    med_module_design echoed = med_design_with_song_lengths(med_format_mmd2, {1000, 2000});
    echoed.echo_type = 1;
    echoed.echo_depth = 2;
    echoed.echo_length = 80;
    std::u16string converted = to_u16(write_module("converted.mmd2", echoed));
    std::u16string playing = to_u16(three_songs(med_format_mmd3));
    sim_output_options clock;
    clock.clock = sim_clock_realtime;
    clock.realtime_speed = 8;
    clock.keep_pcm = false;
    sim_session_install(sim_session_options(), clock);
    sim_player* player = sim_session_player();

    std::mt19937 random(20261217);
    int conversions = 0, told_length = 0;
    for (int round = 0; round < 25; round++) {
        ASSERT_EQ(sim_player_play(player, playing.c_str(), sim_output_module(), 200, 0), 0) << round;
        std::atomic<int> opened{-2};
        std::atomic<int> read{0};
        // The lambda refers to this round's locals, so the worker must be joined before they go.
        // Until then only EXPECT is used: an ASSERT would return early and destroy a joinable
        // std::thread, which terminates the process.
        std::thread worker([&] {
            opened = sim_converter_open(player, converted.c_str());
            char buffer[8192];
            for (int i = 0; opened == 0 && i < 3; i++) read += sim_converter_read(buffer, (int)sizeof buffer, 200);
            // Runs whether or not the open succeeded, so a failed open goes through the
            // converter's clean-up too.
            sim_converter_close(player);
        });
        // Up to 20 ms, so the stop below may come before the worker's open, between its reads or
        // after its close.
        auto until = std::chrono::steady_clock::now() +
                     std::chrono::microseconds(std::uniform_int_distribution<int>(0, 20000)(random));
        char16_t title[2048];
        int length = 0;
        while (std::chrono::steady_clock::now() < until) {
            EXPECT_GE(the_plugin.output_time(), 0);
            // One reading serves both comparisons, since the worker may change the length between
            // two calls.
            int shown = the_plugin.length();
            EXPECT_TRUE(shown > 0 || shown == -1000) << shown;
            the_plugin.describe_file(nullptr, title, &length);
            the_plugin.is_paused();
        }
        the_plugin.stop();
        worker.join();
        if (opened == 0) conversions++;
        if (sim_converter_length_ms() == 1000) told_length++;  // the first song's
        // Holds even when the worker's open came after the stop, because the worker's own close
        // has been joined by now.
        EXPECT_EQ(playback.thread, nullptr) << round;
        EXPECT_EQ(the_plugin.length(), -1000) << round;
        // Unlike the thread pointer, which must be null already, the count of running threads is
        // given up to five seconds to reach zero.
        EXPECT_TRUE(wait_until([] { return platform_threads_running() == 0; }, 5000)) << round;
    }
    // A single round may fail to open because the stop got in its way; only 25 failures out of 25
    // are wrong.
    EXPECT_GT(conversions, 0) << "the converter never got its stand-in opened";
    EXPECT_GT(told_length, 0) << "the stand-in's open never learnt the converted file's length";
}

// A play held up by a decode thread that is stuck in the output does not hold up the player's
// main thread: titles, lengths and the clock answer at once, and everything ends once the
// output lets go.
TEST_F(PlaybackConcurrency, TheMainThreadNeverWaitsOnAPlayHeldUpByTheOutput)
{
    std::u16string playing = to_u16(three_songs());
    std::u16string converted = to_u16(write_module("other.med", med_design_with_song_lengths(med_format_mmd0, {800})));
    sim_session_install();
    sim_player* player = sim_session_player();
    // Armed before the play so that the decode thread's first write is the one caught.
    sim_output_hold_next(ev_write);
    ASSERT_EQ(sim_player_play(player, playing.c_str(), sim_output_module(), 200, 0), 0);
    ASSERT_TRUE(wait_until([] { return sim_output_call_is_held(); }, 5000));

    std::atomic<bool> played{false};
    std::thread worker([&] {
        sim_converter_open(player, converted.c_str());
        played = true;
    });
    // Gives the worker time to get into its play, so that the check below finds it waiting and not
    // merely unstarted.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(played.load()) << "the play waits for the held thread to end";
    auto started = std::chrono::steady_clock::now();
    char16_t title[2048];
    int length = 0;
    the_plugin.describe_file(nullptr, title, &length);
    the_plugin.output_time();
    the_plugin.length();
    the_plugin.is_paused();
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(500));
    // Has to come before the join: the worker waits for the decode thread, which waits in the held
    // write, so joining first would never return.
    sim_output_release_held();
    worker.join();
    sim_converter_close(player);
    EXPECT_EQ(playback.thread, nullptr);
    EXPECT_TRUE(wait_until([] { return platform_threads_running() == 0; }, 5000));
}

}  // namespace
