// The decode thread, driven through the plug-in's play hook and the playback_state's
// requests, against the test host.
#include <gtest/gtest.h>

#include "playback/decode_thread.h"
#include "playback/playback_state.h"
#include "playback_fixture.h"

namespace {

class DecodeThread : public PlaybackFixture {};

const int64_t title_update = host_message_title_update;
const int64_t end_of_stream = host_message_end_of_stream;

std::vector<int16_t> head(const std::vector<int16_t>& pcm, int64_t frames)
{
    if ((int64_t)pcm.size() < frames * 2) return pcm;
    return std::vector<int16_t>(pcm.begin(), pcm.begin() + frames * 2);
}

TEST_F(DecodeThread, OneSongPlaysToItsEndAsLibxmpRendersIt)
{
    struct {
        const char* what;
        med_format format;
        int channels;
        player_settings settings;
    } cases[] = {
        {"MMD0, default settings", med_format_mmd0, 4, {1, 100, 0, 0}},
        {"MMD1, 8 tracks, nearest, separation 40", med_format_mmd1, 8, {0, 40, 0, 0}},
        {"MMD2, spline, Amiga filter", med_format_mmd2, 4, {2, 100, 1, 0}},
        {"MMD3, 12 tracks, mono", med_format_mmd3, 12, {1, 0, 0, 0}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        med_module_design tune = med_design_with_song_lengths(c.format, {1500});
        tune.channels = c.channels;
        std::string path = write_module("one_song.med", tune);
        store_current_settings(&c.settings);
        test_host_install();
        ASSERT_EQ(play_file(path), 0);
        ASSERT_TRUE(wait_for_end_of_stream(20000));

        reference_options expected;
        expected.interpolation = c.settings.interpolation;
        expected.separation = c.settings.separation;
        expected.amiga_filter = c.settings.amiga_filter;
        std::vector<int16_t> reference = reference_render(path, expected);
        ASSERT_GE(reference.size(), (size_t)1500 * 44100 / 1000 * 2);
        EXPECT_TRUE(test_output_pcm() == reference) << "output differs from libxmp's rendering";
        // Every block went out whole, after its timestamp was taken.
        for (const test_event& e : test_events_of(ev_write)) EXPECT_EQ(e.a, 2304);
        EXPECT_EQ(posted(end_of_stream), 1);
        EXPECT_EQ(posted(title_update), 0);
        EXPECT_EQ(test_events_count(ev_flush), 0);
        stop_playback();
    }
}

TEST_F(DecodeThread, WritesVisualisesAndRendersOnlyWhenThereIsRoomForADoubledBlock)
{
    std::string path = write_module("short.med", med_design_with_song_lengths(med_format_mmd1, {500}));
    test_host_install();
    test_output_set_room(4607);
    ASSERT_EQ(play_file(path), 0);
    ASSERT_TRUE(wait_for_idle_pass());
    ASSERT_TRUE(wait_for_idle_pass());
    EXPECT_EQ(test_events_count(ev_write), 0) << "rendered with less than 4608 bytes of room";
    test_output_set_room(4608);
    ASSERT_TRUE(wait_for_end_of_stream(10000));

    // For every block: written_time, first add-PCM, second add-PCM, then the write, all on
    // the decode thread; the timestamp is the written time before the write.
    auto events = test_events();
    std::thread::id host_thread = std::this_thread::get_id();
    int blocks = 0;
    for (size_t i = 0; i < events.size(); i++) {
        if (events[i].kind != ev_write) continue;
        ASSERT_GE(i, 3u);
        const test_event& time = events[i - 3];
        const test_event& first = events[i - 2];
        const test_event& second = events[i - 1];
        ASSERT_EQ(time.kind, ev_written_time);
        ASSERT_EQ(first.kind, ev_add_pcm_first);
        ASSERT_EQ(second.kind, ev_add_pcm_second);
        EXPECT_EQ(first.a, 2);
        EXPECT_EQ(first.b, 16);
        EXPECT_EQ(first.c, time.a);
        EXPECT_EQ(second.c, time.a);
        EXPECT_EQ(time.a, (int64_t)blocks * 576 * 1000 / 44100);
        EXPECT_NE(events[i].thread, host_thread);
        EXPECT_EQ(events[i].thread, first.thread);
        blocks++;
    }
    EXPECT_EQ((int64_t)blocks * 576, test_output_frames_written());
    EXPECT_GE(blocks, 500 * 44100 / 1000 / 576);
}

TEST_F(DecodeThread, EndOfStreamIsPostedOnceAfterTheOutputHasDrained)
{
    std::string path = write_module("short.med", med_design_with_song_lengths(med_format_mmd0, {1000}));
    test_output_options manual;
    manual.clock = clock_manual;
    test_host_install(test_host_options(), manual);
    ASSERT_EQ(play_file(path), 0);
    // Everything is written; the thread now waits for the output to play it.
    ASSERT_TRUE(wait_until([] { return test_events_count(ev_is_playing) >= 3; }, 10000));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(posted(end_of_stream), 0) << "posted before the output drained";
    int64_t written = test_output_frames_written();
    test_output_play(written * 4 / 2);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(posted(end_of_stream), 0) << "posted with half the audio unplayed";
    test_output_play(-1);
    ASSERT_TRUE(wait_for_end_of_stream(5000));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    auto posts = test_events_of(ev_post);
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].a, end_of_stream);
    EXPECT_EQ(posts[0].b, 0);
    EXPECT_EQ(posts[0].c, 0);
    EXPECT_EQ(posts[0].output_playing, 0);
    EXPECT_NE(posts[0].thread, std::this_thread::get_id());
    EXPECT_EQ(test_output_frames_written(), written);
}

TEST_F(DecodeThread, PlayAllRunsTheSongsInTurnWithoutFlushAndEndsAfterTheLast)
{
    std::string path = three_songs();
    current_settings.play_all = 1;
    test_host_install();
    ASSERT_EQ(play_file(path), 0);
    EXPECT_EQ(the_plugin.length(), 6000);
    ASSERT_TRUE(wait_for_end_of_stream(20000));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));

    reference_options all;
    all.play_all = true;
    std::vector<int16_t> reference = reference_render(path, all);
    EXPECT_TRUE(test_output_pcm() == reference) << "output differs from libxmp's rendering of every song";
    EXPECT_EQ(test_events_count(ev_flush), 0);
    auto posts = test_events_of(ev_post);
    ASSERT_EQ(posts.size(), 3u);
    EXPECT_EQ(posts[0].a, title_update);
    EXPECT_EQ(posts[0].c, host_title_update_lparam);
    EXPECT_EQ(posts[1].a, title_update);
    EXPECT_EQ(posts[2].a, end_of_stream);
    // The song changes come where the songs end in the audio: 1000 ms and 3000 ms in.
    EXPECT_NEAR((double)posts[0].frames_written, 44100.0, 576.0);
    EXPECT_NEAR((double)posts[1].frames_written, 3 * 44100.0, 2 * 576.0);
    EXPECT_EQ(playback.current_song.load(), 2);
    EXPECT_EQ(the_plugin.length(), 6000);
}

TEST_F(DecodeThread, WithoutPlayAllOnlyTheFirstSongPlays)
{
    std::string path = three_songs();
    test_host_install();
    ASSERT_EQ(play_file(path), 0);
    EXPECT_EQ(the_plugin.length(), 1000);
    ASSERT_TRUE(wait_for_end_of_stream(20000));
    EXPECT_TRUE(test_output_pcm() == reference_render(path, reference_options()));
    EXPECT_EQ(posted(title_update), 0);
    EXPECT_EQ(posted(end_of_stream), 1);
    EXPECT_EQ(playback.current_song.load(), 0);
}

TEST_F(DecodeThread, PlayAllSeeksFindTheSongTheTimeFallsInto)
{
    struct {
        int32_t seek, song, offset, title_updates;
    } cases[] = {
        {999, 0, 999, 0}, {1000, 1, 0, 1}, {2999, 1, 1999, 1}, {3000, 2, 0, 1}, {7000, 2, 4000, 1}, {0, 0, 0, 0},
    };
    std::string path = three_songs();
    for (auto& c : cases) {
        SCOPED_TRACE("seek " + std::to_string(c.seek));
        current_settings.play_all = 1;
        play_waiting(path);
        the_plugin.set_output_time(c.seek);
        ASSERT_TRUE(wait_for_flushes(1));
        auto flushes = test_events_of(ev_flush);
        EXPECT_EQ(flushes[0].a, c.seek);
        EXPECT_NE(flushes[0].thread, std::this_thread::get_id());
        EXPECT_EQ(playback.current_song.load(), c.song);
        EXPECT_EQ(the_plugin.length(), 6000);
        EXPECT_EQ(posted(title_update), c.title_updates);

        reference_options from;
        from.play_all = true;
        from.start_song = c.song;
        from.seek_ms = c.offset;
        std::vector<int16_t> expected = reference_render_frames(path, from, 576 * 8);
        EXPECT_TRUE(audio_after(flushes[0].frames_written, 576 * 8) == head(expected, 576 * 8));
        stop_playback();
    }
}

TEST_F(DecodeThread, SongRequestsStartTheSongAndFlushToItsPlace)
{
    struct {
        const char* what;
        int play_all;
        int32_t request, song, flush, length, title_updates;
    } cases[] = {
        {"play all, song 2", 1, 2, 2, 3000, 6000, 1},
        {"single song, song 2", 0, 2, 2, 0, 3000, 1},
        {"single song, song 1", 0, 1, 1, 0, 2000, 1},
        {"the song already playing", 0, 0, 0, 0, 1000, 0},
        {"play all, the song already playing", 1, 0, 0, 0, 6000, 0},
        {"beyond the last song: the last", 1, 9, 2, 3000, 6000, 1},
    };
    std::string path = three_songs();
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        current_settings.play_all = c.play_all;
        play_waiting(path);
        playback.song_request.exchange(c.request);
        ASSERT_TRUE(wait_for_flushes(1));
        ASSERT_TRUE(wait_for_idle_pass());
        auto flushes = test_events_of(ev_flush);
        ASSERT_EQ(flushes.size(), 1u);
        EXPECT_EQ(flushes[0].a, c.flush);
        EXPECT_EQ(playback.current_song.load(), c.song);
        EXPECT_EQ(the_plugin.length(), c.length);
        EXPECT_EQ(posted(title_update), c.title_updates);

        reference_options from;
        from.play_all = c.play_all != 0;
        from.start_song = c.song;
        std::vector<int16_t> expected = reference_render_frames(path, from, 576 * 4);
        EXPECT_TRUE(audio_after(flushes[0].frames_written, 576 * 4) == head(expected, 576 * 4));
        stop_playback();
    }
}

TEST_F(DecodeThread, SingleSongSeeksStayInTheCurrentSong)
{
    std::string path = three_songs();
    play_waiting(path);
    playback.song_request.exchange(1);
    ASSERT_TRUE(wait_for_flushes(1));
    ASSERT_TRUE(wait_for_idle_pass());
    EXPECT_EQ(posted(title_update), 1);

    the_plugin.set_output_time(1500);
    ASSERT_TRUE(wait_for_flushes(2));
    ASSERT_TRUE(wait_for_idle_pass());
    the_plugin.set_output_time(0);
    ASSERT_TRUE(wait_for_flushes(3));
    auto flushes = test_events_of(ev_flush);
    EXPECT_EQ(flushes[1].a, 1500);
    EXPECT_EQ(flushes[2].a, 0);
    EXPECT_EQ(playback.current_song.load(), 1);
    EXPECT_EQ(the_plugin.length(), 2000);
    EXPECT_EQ(posted(title_update), 1) << "a seek within the song is no new title";

    reference_options from;
    from.start_song = 1;
    std::vector<int16_t> expected = reference_render_frames(path, from, 576 * 4);
    EXPECT_TRUE(audio_after(flushes[2].frames_written, 576 * 4) == head(expected, 576 * 4));
}

TEST_F(DecodeThread, SongRequestIsServedBeforeASeekTakenInTheSamePass)
{
    std::string path = three_songs();
    play_waiting(path);
    the_plugin.set_output_time(500);
    playback.song_request.exchange(2);
    ASSERT_TRUE(wait_for_flushes(2));
    auto flushes = test_events_of(ev_flush);
    ASSERT_EQ(flushes.size(), 2u);
    EXPECT_EQ(flushes[0].a, 0);    // song 2 from its start
    EXPECT_EQ(flushes[1].a, 500);  // then 500 ms into it
    EXPECT_EQ(playback.current_song.load(), 2);
    EXPECT_EQ(posted(title_update), 1);

    reference_options from;
    from.start_song = 2;
    from.seek_ms = 500;
    std::vector<int16_t> expected = reference_render_frames(path, from, 576 * 4);
    EXPECT_TRUE(audio_after(flushes[1].frames_written, 576 * 4) == head(expected, 576 * 4));
}

TEST_F(DecodeThread, OnlyTheLatestOfTwoRequestsIsServed)
{
    std::string path = three_songs();
    current_settings.play_all = 1;
    play_waiting(path);
    the_plugin.set_output_time(2500);
    the_plugin.set_output_time(4000);
    playback.song_request.exchange(1);
    playback.song_request.exchange(2);
    ASSERT_TRUE(wait_for_flushes(2));
    ASSERT_TRUE(wait_for_idle_pass());
    auto flushes = test_events_of(ev_flush);
    ASSERT_EQ(flushes.size(), 2u);
    EXPECT_EQ(flushes[0].a, 3000);  // song 2
    EXPECT_EQ(flushes[1].a, 4000);  // the later seek
    EXPECT_EQ(playback.current_song.load(), 2);
}

TEST_F(DecodeThread, RequestsAreServedWhilePaused)
{
    std::string path = write_module("long.med", med_design_with_song_lengths(med_format_mmd1, {20000}));
    test_output_options manual;
    manual.clock = clock_manual;
    manual.capacity = 65536;
    test_host_install(test_host_options(), manual);
    ASSERT_EQ(play_file(path), 0);
    ASSERT_TRUE(wait_for_idle_pass());  // the buffer is full
    the_plugin.pause();
    test_output_play(-1);  // room enough, but paused
    int64_t frames_paused = test_output_frames_written();
    the_plugin.set_output_time(1500);
    ASSERT_TRUE(wait_for_flushes(1));
    EXPECT_EQ(the_plugin.is_paused(), 1);
    EXPECT_EQ(test_events_of(ev_flush)[0].a, 1500);
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    EXPECT_EQ(test_output_frames_written(), frames_paused) << "rendered while paused";
    auto pauses = test_events_of(ev_pause);
    ASSERT_EQ(pauses.size(), 1u);
    EXPECT_EQ(pauses[0].a, 1);
    the_plugin.unpause();
    ASSERT_TRUE(wait_until([&] { return test_output_frames_written() > frames_paused; }, 5000));
    EXPECT_EQ(the_plugin.is_paused(), 0);
    pauses = test_events_of(ev_pause);
    ASSERT_EQ(pauses.size(), 2u);
    EXPECT_EQ(pauses[1].a, 0);
}

TEST_F(DecodeThread, SettingsChangeIsAppliedAndTheLengthFollowsPlayAll)
{
    std::string path = three_songs();
    play_waiting(path);
    EXPECT_EQ(the_plugin.length(), 1000);
    // The thread is idle and reads the settings only after taking the flag.
    player_settings changed = {2, 30, 1, 1};
    store_current_settings(&changed);
    playback.settings_changed.exchange(1);
    ASSERT_TRUE(wait_until([] { return the_plugin.length() == 6000; }, 5000));
    ASSERT_TRUE(wait_for_idle_pass());
    EXPECT_EQ(playback.settings_changed.load(), 0);
    EXPECT_EQ(xmp_get_player(playback.context, XMP_PLAYER_INTERP), 2);
    EXPECT_EQ(xmp_get_player(playback.context, XMP_PLAYER_MIX), 30);
    EXPECT_EQ(xmp_get_player(playback.context, XMP_PLAYER_DSP), XMP_DSP_LOWPASS);
    EXPECT_NE(xmp_get_player(playback.context, XMP_PLAYER_CFLAGS) & XMP_FLAGS_A500, 0);
}

TEST_F(DecodeThread, HostDspDecidesWhatIsWrittenAndShown)
{
    struct {
        const char* what;
        test_dsp_mode mode;
        int frames;         // dsp_fixed's result
        int write_bytes;    // size of every write; 0: nothing written
        bool shown;         // add-PCM hooks called
    } cases[] = {
        {"doubling", dsp_double, 0, 4608, true},
        {"300 frames", dsp_fixed, 300, 1200, false},
        {"negative frames", dsp_fixed, -7, 0, false},
        {"too many frames", dsp_fixed, 5000, 4608, true},
        {"exactly 576", dsp_fixed, 576, 2304, true},
        {"inactive", dsp_inactive, 0, 2304, true},
    };
    med_module_design tune = med_design_with_song_lengths(med_format_mmd1, {500});
    std::string path = write_module("short.med", tune);
    std::vector<int16_t> reference = reference_render(path, reference_options());
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        test_host_options host;
        host.dsp = c.mode;
        host.dsp_frames = c.frames;
        test_host_install(host);
        ASSERT_EQ(play_file(path), 0);
        ASSERT_TRUE(wait_for_end_of_stream(10000));
        int blocks = (int)(reference.size() / (576 * 2));
        auto writes = test_events_of(ev_write);
        EXPECT_EQ(writes.size(), c.write_bytes ? (size_t)blocks : 0u);
        for (const test_event& w : writes) EXPECT_EQ(w.a, c.write_bytes);
        EXPECT_EQ(test_events_count(ev_add_pcm_first), c.shown ? blocks : 0);
        EXPECT_EQ(test_events_count(ev_add_pcm_second), c.shown ? blocks : 0);
        if (c.mode != dsp_inactive) {
            for (const test_event& d : test_events_of(ev_dsp_do_samples)) {
                EXPECT_EQ(d.a, 576);
                EXPECT_EQ(d.b, 16);
                EXPECT_EQ(d.c, 2);
                EXPECT_EQ(d.d, 44100);
            }
        } else {
            EXPECT_EQ(test_events_count(ev_dsp_do_samples), 0);
        }
        if (c.mode == dsp_double) {
            std::vector<int16_t> doubled;
            for (size_t f = 0; f < reference.size() / 2; f++)
                for (int twice = 0; twice < 2; twice++) {
                    doubled.push_back(reference[2 * f]);
                    doubled.push_back(reference[2 * f + 1]);
                }
            EXPECT_TRUE(test_output_pcm() == doubled);
        }
        if (c.mode == dsp_fixed && c.frames == 300) {
            std::vector<int16_t> cut;
            for (int b = 0; b < blocks; b++)
                cut.insert(cut.end(), reference.begin() + b * 1152, reference.begin() + b * 1152 + 600);
            EXPECT_TRUE(test_output_pcm() == cut);
        }
        stop_playback();
    }
}

TEST_F(DecodeThread, StopDuringRefusedWritesGivesUpTheBlockWithoutDrainingOrPosting)
{
    std::string path = three_songs();
    test_host_install();
    test_output_refuse_writes(true);
    ASSERT_EQ(play_file(path), 0);
    ASSERT_TRUE(wait_until([] { return test_events_count(ev_write_refused) >= 3; }, 5000));
    auto started = std::chrono::steady_clock::now();
    stop_playback();
    auto took = std::chrono::steady_clock::now() - started;
    EXPECT_LT(took, std::chrono::milliseconds(1000));
    EXPECT_EQ(playback.thread, nullptr);
    EXPECT_EQ(test_events_count(ev_is_playing), 0) << "a stopped thread drained";
    EXPECT_EQ(test_events_count(ev_post), 0);
    EXPECT_EQ(test_events_count(ev_write), 0);
    // Refused writes with room to spare are retried after 1 ms, not 10.
    EXPECT_GE(test_events_count(ev_write_refused), 3);
}

TEST_F(DecodeThread, PlaysWithoutAnyOptionalHostService)
{
    std::string path = write_module("short.med", med_design_with_song_lengths(med_format_mmd0, {300}));
    test_host_options bare;
    bare.main_window = false;
    bare.vis_hooks = false;
    bare.set_info = false;
    test_host_install(bare);
    ASSERT_EQ(play_file(path), 0);
    // The end phase asks the output once it is drained, then the thread returns.
    ASSERT_TRUE(wait_until([] { return test_events_count(ev_is_playing) > 0; }, 10000));
    EXPECT_TRUE(test_output_pcm() == reference_render(path, reference_options()));
    EXPECT_EQ(test_events_count(ev_post), 0);
    EXPECT_EQ(test_events_count(ev_add_pcm_first), 0);
}

TEST_F(DecodeThread, RepositionNeedsAContextAnOutputAndASong)
{
    test_host_install();
    EXPECT_EQ(reposition(0, 0, 0), -1);  // nothing playing
    EXPECT_EQ(test_events_count(ev_flush), 0);
    EXPECT_EQ(test_events_count(ev_post), 0);
}

TEST_F(DecodeThread, ThreadStartedWithTheStopFlagSetReturnsAtOnce)
{
    test_host_install();
    playback.stop_flag.exchange(1);
    EXPECT_EQ(decode_thread(nullptr), 0);
    playback.stop_flag.exchange(0);
    EXPECT_TRUE(test_events().empty());
}

TEST_F(DecodeThread, PostTitleUpdateReachesTheMainWindowOnlyWhenThereIsOne)
{
    test_host_install();
    post_title_update();
    auto posts = test_events_of(ev_post);
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].a, 1024);
    EXPECT_EQ(posts[0].b, 0);
    EXPECT_EQ(posts[0].c, 243);
    the_plugin.main_window = nullptr;
    post_title_update();
    EXPECT_EQ(test_events_count(ev_post), 1);
}

}  // namespace
