// The host's thread against a running decode thread: random transport calls, requests,
// settings changes, stops and new plays for a bounded time. Meant for the ThreadSanitizer
// build as much as for the plain one; every test name here contains "Concurrency".
#include <gtest/gtest.h>

#include <chrono>
#include <random>

#include "playback/decode_session.h"
#include "playback/playback_state.h"
#include "playback_fixture.h"

namespace {

class PlaybackConcurrency : public PlaybackFixture {};

TEST_F(PlaybackConcurrency, RandomTransportRequestsAndStopsAgainstAPlayingModule)
{
    med_module_design echoed = med_design_with_song_lengths(med_format_mmd2, {1000, 2000, 3000});
    echoed.echo_type = 1;
    echoed.echo_depth = 2;
    echoed.echo_length = 80;
    const std::string files[] = {
        write_module("echoed.mmd2", echoed),
        three_songs(med_format_mmd3),
        write_module("short.med", med_design_with_song_lengths(med_format_mmd0, {300})),
    };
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
    ASSERT_EQ(play_file(files[0]), 0);
    int plays = 1, stops = 0;
    auto longest_stop = std::chrono::steady_clock::duration::zero();
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (std::chrono::steady_clock::now() < end) {
        switch (pick(0, 23)) {
        case 0: the_plugin.set_output_time(pick(-100, 7000)); break;
        case 1: playback.song_request.exchange(pick(0, 3)); break;
        case 2: the_plugin.pause(); break;
        case 3: the_plugin.unpause(); break;
        case 4: the_plugin.set_volume(pick(-50, 300)); break;
        case 5: the_plugin.set_pan(pick(-200, 200)); break;
        case 6: playback.settings_changed.exchange(1); break;
        case 7:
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
            EXPECT_EQ(playback.thread, nullptr);
            EXPECT_EQ(decode_sessions_alive(), 0);
            // Settings change only while nothing plays: the thread reads them unlocked.
            current_settings.play_all = pick(0, 1);
            current_settings.interpolation = pick(0, 2);
            current_settings.separation = pick(0, 100);
            break;
        }
        case 9:
            if (playback.thread && pick(0, 3) != 0) break;  // mostly plays what is stopped
            [[fallthrough]];
        case 10: {
            auto started = std::chrono::steady_clock::now();
            EXPECT_EQ(play_file(files[pick(0, 2)]), 0);
            auto took = std::chrono::steady_clock::now() - started;
            if (took > longest_stop) longest_stop = took;
            plays++;
            break;
        }
        default: std::this_thread::sleep_for(std::chrono::microseconds(pick(0, 3000))); break;
        }
    }
    the_plugin.stop();
    size_t after_stop = sim_events().size();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(sim_events().size(), after_stop) << "a decode thread acted after the last stop";
    EXPECT_EQ(decode_sessions_alive(), 0);
    EXPECT_LT(longest_stop, std::chrono::seconds(2)) << "a stop or play waited long for the thread";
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
        sim_events_clear();
        ASSERT_EQ(play_file(path), 0);
        std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(0, 3000)(random)));
        the_plugin.stop();
        int posts = posted(host_message_end_of_stream);
        EXPECT_LE(posts, 1);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_EQ(posted(host_message_end_of_stream), posts) << "posted after the stop";
    }
    EXPECT_EQ(decode_sessions_alive(), 0);
}

}  // namespace
