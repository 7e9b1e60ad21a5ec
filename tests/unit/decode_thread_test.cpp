// The decode thread, driven through the plug-in's play hook and the playback_state's
// requests, against the test host.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/thread_seam.h"
#include "playback/decode_session.h"
#include "playback/decode_thread.h"
#include "playback/now_playing.h"
#include "playback/playback_state.h"
#include "playback_fixture.h"
#include "plugin/plugin_entry.h"
#include "support/settings_checks.h"

namespace {

class DecodeThread : public PlaybackFixture {};

const int64_t title_update = host_message_title_update;
const int64_t end_of_stream = host_message_end_of_stream;

// Samples are interleaved stereo, two to a frame, so 576 frames are the first 1152 samples.
// Shorter audio comes back whole, so a missing tail shows as a difference in size.
std::vector<int16_t> head(const std::vector<int16_t>& pcm, int64_t frames)
{
    if ((int64_t)pcm.size() < frames * 2) return pcm;
    return std::vector<int16_t>(pcm.begin(), pcm.begin() + frames * 2);
}

// The reference is rendered by libxmp with the same settings, and the output must match it sample
// for sample. Four formats with differing track counts cover interpolation, separation and the
// Amiga filter.
TEST_F(DecodeThread, OneSongPlaysToItsEndAsLibxmpRendersIt)
{
    // The settings stand in the order interpolation, separation, Amiga filter, play all: {0, 40,
    // 0, 0} is nearest-neighbour with separation 40.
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
        sim_session_install();
        ASSERT_EQ(play_file(path), 0);
        ASSERT_TRUE(wait_for_end_of_stream(20000));

        reference_options expected;
        expected.interpolation = c.settings.interpolation;
        expected.separation = c.settings.separation;
        expected.amiga_filter = c.settings.amiga_filter;
        std::vector<int16_t> reference = reference_render(path, expected);
        // 1500 ms are 66150 frames or 132300 samples; without this floor, two empty renderings
        // would compare as equal.
        ASSERT_GE(reference.size(), (size_t)1500 * 44100 / 1000 * 2);
        EXPECT_TRUE(sim_output_pcm() == reference) << "output differs from libxmp's rendering";
        // Every block went out whole, after its timestamp was taken.
        for (const sim_event& e : sim_events_of(ev_write)) EXPECT_EQ(e.a, 2304);
        EXPECT_EQ(posted(end_of_stream), 1);
        EXPECT_EQ(posted(title_update), 0);
        EXPECT_EQ(sim_events_count(ev_flush), 0);
        stop_playback();
    }
}

// The thread asks for 4608 bytes before it renders: a block is 576 frames of 4 bytes, 2304 bytes,
// and the host's DSP may double it. With 4607 bytes of room nothing may be rendered, with 4608 the
// song plays through.
TEST_F(DecodeThread, WritesVisualisesAndRendersOnlyWhenThereIsRoomForADoubledBlock)
{
    std::string path = write_module("short.med", med_design_with_song_lengths(med_format_mmd1, {500}));
    sim_session_install();
    sim_output_set_room(4607);
    ASSERT_EQ(play_file(path), 0);
    ASSERT_TRUE(wait_for_idle_pass());
    ASSERT_TRUE(wait_for_idle_pass());
    EXPECT_EQ(sim_events_count(ev_write), 0) << "rendered with less than 4608 bytes of room";
    sim_output_set_room(4608);
    ASSERT_TRUE(wait_for_end_of_stream(10000));

    // For every block: written_time, first add-PCM, second add-PCM, then the write, all on
    // the decode thread; the timestamp is the written time before the write.
    auto events = sim_events();
    std::thread::id host_thread = std::this_thread::get_id();
    int blocks = 0;
    for (size_t i = 0; i < events.size(); i++) {
        if (events[i].kind != ev_write) continue;
        // The three events before the write are looked at below, so there have to be three.
        ASSERT_GE(i, 3u);
        const sim_event& time = events[i - 3];
        const sim_event& first = events[i - 2];
        const sim_event& second = events[i - 1];
        ASSERT_EQ(time.kind, ev_written_time);
        ASSERT_EQ(first.kind, ev_add_pcm_first);
        ASSERT_EQ(second.kind, ev_add_pcm_second);
        EXPECT_EQ(first.a, 2);
        EXPECT_EQ(first.b, 16);
        EXPECT_EQ(first.c, time.a);
        EXPECT_EQ(second.c, time.a);
        // The time is worked out from the frames written so far, multiplied before it is divided
        // so that rounding does not add up: block 10 starts at 5760000 / 44100 = 130 ms.
        EXPECT_EQ(time.a, (int64_t)blocks * 576 * 1000 / 44100);
        EXPECT_NE(events[i].thread, host_thread);
        EXPECT_EQ(events[i].thread, first.thread);
        blocks++;
    }
    EXPECT_EQ((int64_t)blocks * 576, sim_output_frames_written());
    // 500 ms are 22050 frames, so at least 38 whole blocks must have gone out.
    EXPECT_GE(blocks, 500 * 44100 / 1000 / 576);
}

// On the manual clock the output plays what sim_output_play hands it, so the test decides when the
// audio has drained. The end may be posted once the output reports that it has stopped, not when
// the last block is written.
TEST_F(DecodeThread, EndOfStreamIsPostedOnceAfterTheOutputHasDrained)
{
    std::string path = write_module("short.med", med_design_with_song_lengths(med_format_mmd0, {1000}));
    sim_output_options manual;
    manual.clock = sim_clock_manual;
    sim_session_install(sim_session_options(), manual);
    ASSERT_EQ(play_file(path), 0);
    // Everything is written; the thread now waits for the output to play it.
    ASSERT_TRUE(wait_until([] { return sim_events_count(ev_is_playing) >= 3; }, 10000));
    // Time for an early post to show itself; the clock stands still meanwhile.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(posted(end_of_stream), 0) << "posted before the output drained";
    int64_t written = sim_output_frames_written();
    // sim_output_play counts bytes: 4 to a frame, and half of them.
    sim_output_play(written * 4 / 2);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(posted(end_of_stream), 0) << "posted with half the audio unplayed";
    // -1 lets the output play whatever it still holds.
    sim_output_play(-1);
    ASSERT_TRUE(wait_for_end_of_stream(5000));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    auto posts = sim_events_of(ev_post);
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].a, end_of_stream);
    EXPECT_EQ(posts[0].b, 0);
    EXPECT_EQ(posts[0].c, 0);
    // The event keeps the output's state at the moment of the post: by then it had stopped
    // playing.
    EXPECT_EQ(posts[0].output_playing, 0);
    EXPECT_NE(posts[0].thread, std::this_thread::get_id());
    EXPECT_EQ(sim_output_frames_written(), written);
}

// The songs last 1000, 2000 and 3000 ms. With play all on they form one stream of 6000 ms: a
// change of song posts a title update, and the output is not flushed, so the audio runs on without
// a gap.
TEST_F(DecodeThread, PlayAllRunsTheSongsInTurnWithoutFlushAndEndsAfterTheLast)
{
    std::string path = three_songs();
    set_play_all(1);
    sim_session_install();
    ASSERT_EQ(play_file(path), 0);
    EXPECT_EQ(the_plugin.length(), 6000);
    ASSERT_TRUE(wait_for_end_of_stream(20000));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));

    reference_options all;
    all.play_all = true;
    std::vector<int16_t> reference = reference_render(path, all);
    EXPECT_TRUE(sim_output_pcm() == reference) << "output differs from libxmp's rendering of every song";
    EXPECT_EQ(sim_events_count(ev_flush), 0);
    auto posts = sim_events_of(ev_post);
    // Three songs have two changes between them, then comes the end.
    ASSERT_EQ(posts.size(), 3u);
    EXPECT_EQ(posts[0].a, title_update);
    EXPECT_EQ(posts[0].c, host_title_update_lparam);
    EXPECT_EQ(posts[1].a, title_update);
    EXPECT_EQ(posts[2].a, end_of_stream);
    // The song changes come where the songs end in the audio: 1000 ms and 3000 ms in.
    EXPECT_NEAR((double)posts[0].frames_written, 44100.0, 576.0);
    // 3000 ms are 132300 frames. The slack is one block for each song end passed so far.
    EXPECT_NEAR((double)posts[1].frames_written, 3 * 44100.0, 2 * 576.0);
    EXPECT_EQ(playback.current_song.load(), 2);
    EXPECT_EQ(the_plugin.length(), 6000);
}

TEST_F(DecodeThread, WithoutPlayAllOnlyTheFirstSongPlays)
{
    std::string path = three_songs();
    sim_session_install();
    ASSERT_EQ(play_file(path), 0);
    EXPECT_EQ(the_plugin.length(), 1000);
    ASSERT_TRUE(wait_for_end_of_stream(20000));
    EXPECT_TRUE(sim_output_pcm() == reference_render(path, reference_options()));
    EXPECT_EQ(posted(title_update), 0);
    EXPECT_EQ(posted(end_of_stream), 1);
    EXPECT_EQ(playback.current_song.load(), 0);
}

// With play all on, a time counts from the start of the first song and is turned into a song and a
// place in it. With songs of 1000, 2000 and 3000 ms, 2999 falls 1999 ms into song 1, 3000 is the
// start of song 2, and 7000 is cut to 6000, which is 3000 ms into song 2.
TEST_F(DecodeThread, PlayAllSeeksFindTheSongTheTimeFallsInto)
{
    // A time past the end of the file plays its end.
    struct {
        int32_t seek, song, offset, flush, title_updates;
    } cases[] = {
        {999, 0, 999, 999, 0}, {1000, 1, 0, 1000, 1}, {2999, 1, 1999, 2999, 1},
        {3000, 2, 0, 3000, 1}, {7000, 2, 3000, 6000, 1}, {0, 0, 0, 0, 0},
    };
    std::string path = three_songs();
    for (auto& c : cases) {
        SCOPED_TRACE("seek " + std::to_string(c.seek));
        set_play_all(1);
        play_waiting(path);
        the_plugin.set_output_time(c.seek);
        ASSERT_TRUE(wait_for_flushes(1));
        ASSERT_TRUE(wait_for_idle_pass());  // the title update follows the flush
        auto flushes = sim_events_of(ev_flush);
        EXPECT_EQ(flushes[0].a, c.flush);
        // set_output_time leaves a request; the decode thread makes the flush.
        EXPECT_NE(flushes[0].thread, std::this_thread::get_id());
        EXPECT_EQ(playback.current_song.load(), c.song);
        EXPECT_EQ(the_plugin.length(), 6000);
        EXPECT_EQ(posted(title_update), c.title_updates);

        reference_options from;
        from.play_all = true;
        from.start_song = c.song;
        from.seek_ms = c.offset;
        std::vector<int16_t> expected = reference_render_frames(path, from, 576 * 8);
        // A seek to the very end, as 7000 is, leaves the reference without audio. The thread must
        // then report the end without writing another frame.
        if (expected.empty()) {  // at the end: nothing more to play
            sim_output_set_room(-1);
            ASSERT_TRUE(wait_for_end_of_stream(5000));
            EXPECT_EQ(sim_output_frames_written(), flushes[0].frames_written);
        } else {
            EXPECT_TRUE(audio_after(flushes[0].frames_written, 576 * 8) == head(expected, 576 * 8));
        }
        stop_playback();
    }
}

// A song request starts the song at its beginning and flushes to that moment on the player's
// clock. With play all on, song 2 begins at 1000 + 2000 = 3000 ms; with it off the clock starts at
// 0 and the length is the song's own. Asking for the song already playing restarts it without a
// title update, and request 9 is cut to song 2, the last.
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
        set_play_all(c.play_all);
        play_waiting(path);
        ASSERT_TRUE(request_song(path, c.request));
        ASSERT_TRUE(wait_for_flushes(1));
        ASSERT_TRUE(wait_for_idle_pass());
        auto flushes = sim_events_of(ev_flush);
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
    // Orders of 500 ms: the seek to 1500 renders nothing on its way, so the restart that
    // follows sounds exactly like a fresh start.
    med_module_design tune = med_design_with_song_lengths(med_format_mmd1, {1000, 2000, 3000});
    tune.rows_per_block = 5;
    std::string path = write_module("short_orders.med", tune);
    play_waiting(path);
    ASSERT_TRUE(request_song(path, 1));
    ASSERT_TRUE(wait_for_flushes(1));
    ASSERT_TRUE(wait_for_idle_pass());
    EXPECT_EQ(posted(title_update), 1);

    the_plugin.set_output_time(1500);
    ASSERT_TRUE(wait_for_flushes(2));
    // The flush of one seek is awaited before the next is asked for, because a later request
    // replaces one not yet taken.
    ASSERT_TRUE(wait_for_idle_pass());
    the_plugin.set_output_time(0);
    ASSERT_TRUE(wait_for_flushes(3));
    auto flushes = sim_events_of(ev_flush);
    // With play all off, time counts from the start of the current song: 1500 is 1500 ms into song
    // 1, not into the whole file.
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

// The seek is asked for first and the song second, yet the song is served first: the 500 ms then
// count within song 2 and not within the song being left.
TEST_F(DecodeThread, SongRequestIsServedBeforeASeekTakenInTheSamePass)
{
    std::string path = three_songs();
    play_waiting(path);
    the_plugin.set_output_time(500);
    ASSERT_TRUE(request_song(path, 2));
    ASSERT_TRUE(wait_for_flushes(2));
    auto flushes = sim_events_of(ev_flush);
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

// A request is a single slot that the next one overwrites, so four calls end in two flushes: 2500
// and song 1 leave no trace. The seek to 4000 then lands 1000 ms into song 2, which starts at
// 3000.
TEST_F(DecodeThread, OnlyTheLatestOfTwoRequestsIsServed)
{
    std::string path = three_songs();
    set_play_all(1);
    play_waiting(path);
    the_plugin.set_output_time(2500);
    the_plugin.set_output_time(4000);
    ASSERT_TRUE(request_song(path, 1));
    ASSERT_TRUE(request_song(path, 2));
    ASSERT_TRUE(wait_for_flushes(2));
    ASSERT_TRUE(wait_for_idle_pass());
    auto flushes = sim_events_of(ev_flush);
    ASSERT_EQ(flushes.size(), 2u);
    EXPECT_EQ(flushes[0].a, 3000);  // song 2
    EXPECT_EQ(flushes[1].a, 4000);  // the later seek
    EXPECT_EQ(playback.current_song.load(), 2);
}

// A paused player still moves its clock: the seek is served and flushed at once, while rendering
// waits for the unpause.
TEST_F(DecodeThread, RequestsAreServedWhilePaused)
{
    std::string path = write_module("long.med", med_design_with_song_lengths(med_format_mmd1, {20000}));
    sim_output_options manual;
    manual.clock = sim_clock_manual;
    // 65536 bytes hold 16384 frames, about 371 ms, so the thread soon fills the buffer and goes
    // idle.
    manual.capacity = 65536;
    sim_session_install(sim_session_options(), manual);
    ASSERT_EQ(play_file(path), 0);
    ASSERT_TRUE(wait_for_idle_pass());  // the buffer is full
    the_plugin.pause();
    sim_output_play(-1);  // room enough, but paused
    // Nothing may be written between the pause and the unpause, so this count must still hold
    // after the seek.
    int64_t frames_paused = sim_output_frames_written();
    the_plugin.set_output_time(1500);
    ASSERT_TRUE(wait_for_flushes(1));
    EXPECT_EQ(the_plugin.is_paused(), 1);
    EXPECT_EQ(sim_events_of(ev_flush)[0].a, 1500);
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    EXPECT_EQ(sim_output_frames_written(), frames_paused) << "rendered while paused";
    // Serving the seek must not pass through another pause or unpause of the output.
    auto pauses = sim_events_of(ev_pause);
    ASSERT_EQ(pauses.size(), 1u);
    EXPECT_EQ(pauses[0].a, 1);
    the_plugin.unpause();
    ASSERT_TRUE(wait_until([&] { return sim_output_frames_written() > frames_paused; }, 5000));
    EXPECT_EQ(the_plugin.is_paused(), 0);
    pauses = sim_events_of(ev_pause);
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
    playback_note_settings_changed();
    // The length is waited for because the thread takes up the change by itself; it turns from
    // song 0's 1000 ms to the whole file's 6000 ms.
    ASSERT_TRUE(wait_until([] { return the_plugin.length() == 6000; }, 5000));
    // The libxmp context belongs to the decode thread; it is read here while that thread is idle.
    ASSERT_TRUE(wait_for_idle_pass());
    EXPECT_EQ(playback.settings_changed.load(), 0);
    EXPECT_EQ(xmp_get_player(playback.context, XMP_PLAYER_INTERP), 2);
    EXPECT_EQ(xmp_get_player(playback.context, XMP_PLAYER_MIX), 30);
    EXPECT_EQ(xmp_get_player(playback.context, XMP_PLAYER_DSP), XMP_DSP_LOWPASS);
    // CFLAGS is a set of bits, so the A500 bit is picked out of it.
    EXPECT_NE(xmp_get_player(playback.context, XMP_PLAYER_CFLAGS) & XMP_FLAGS_A500, 0);
}

// The host's DSP gets a block of 576 frames and returns how many to write, at 4 bytes a frame. The
// thread keeps that result between 0 and 1152 frames, the double block: -7 writes nothing, 300
// writes 1200 bytes and 5000 is cut to 4608 bytes. The visualisation needs a full block, so it is
// fed when at least 576 frames came back.
TEST_F(DecodeThread, HostDspDecidesWhatIsWrittenAndShown)
{
    struct {
        const char* what;
        sim_dsp_mode mode;
        int frames;         // sim_dsp_fixed's result
        int write_bytes;    // size of every write; 0: nothing written
        bool shown;         // add-PCM hooks called
    } cases[] = {
        {"doubling", sim_dsp_double, 0, 4608, true},
        {"300 frames", sim_dsp_fixed, 300, 1200, false},
        {"negative frames", sim_dsp_fixed, -7, 0, false},
        {"too many frames", sim_dsp_fixed, 5000, 4608, true},
        {"exactly 576", sim_dsp_fixed, 576, 2304, true},
        {"inactive", sim_dsp_none, 0, 2304, true},
    };
    med_module_design tune = med_design_with_song_lengths(med_format_mmd1, {500});
    std::string path = write_module("short.med", tune);
    std::vector<int16_t> reference = reference_render(path, reference_options());
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        sim_session_options host;
        host.dsp = c.mode;
        host.dsp_frames = c.frames;
        sim_session_install(host);
        ASSERT_EQ(play_file(path), 0);
        ASSERT_TRUE(wait_for_end_of_stream(10000));
        int blocks = (int)(reference.size() / (576 * 2));
        auto writes = sim_events_of(ev_write);
        // A shortened or doubled block still goes out in a single write; a block without frames is
        // not written at all.
        EXPECT_EQ(writes.size(), c.write_bytes ? (size_t)blocks : 0u);
        for (const sim_event& w : writes) EXPECT_EQ(w.a, c.write_bytes);
        EXPECT_EQ(sim_events_count(ev_add_pcm_first), c.shown ? blocks : 0);
        EXPECT_EQ(sim_events_count(ev_add_pcm_second), c.shown ? blocks : 0);
        if (c.mode != sim_dsp_none) {
            for (const sim_event& d : sim_events_of(ev_dsp_do_samples)) {
                EXPECT_EQ(d.a, 576);
                EXPECT_EQ(d.b, 16);
                EXPECT_EQ(d.c, 2);
                EXPECT_EQ(d.d, 44100);
            }
        } else {
            EXPECT_EQ(sim_events_count(ev_dsp_do_samples), 0);
        }
        if (c.mode == sim_dsp_double) {
            // The simulated DSP repeats each frame, left and right together: L0 R0 L0 R0 L1 R1 and
            // so on.
            std::vector<int16_t> doubled;
            for (size_t f = 0; f < reference.size() / 2; f++)
                for (int twice = 0; twice < 2; twice++) {
                    doubled.push_back(reference[2 * f]);
                    doubled.push_back(reference[2 * f + 1]);
                }
            EXPECT_TRUE(sim_output_pcm() == doubled);
        }
        if (c.mode == sim_dsp_fixed && c.frames == 300) {
            std::vector<int16_t> cut;
            // Of the 1152 samples in a block the first 600, 300 frames, are kept; the rest of the
            // block is dropped, not carried into the next.
            for (int b = 0; b < blocks; b++)
                cut.insert(cut.end(), reference.begin() + b * 1152, reference.begin() + b * 1152 + 600);
            EXPECT_TRUE(sim_output_pcm() == cut);
        }
        stop_playback();
    }
}

// After three refusals the thread is holding a rendered block and trying again. The stop has to
// end that loop: the block is dropped, and the end phase, which would poll the output and post the
// end of the stream, is left out.
TEST_F(DecodeThread, StopDuringRefusedWritesGivesUpTheBlockWithoutDrainingOrPosting)
{
    std::string path = three_songs();
    sim_session_install();
    sim_output_refuse_writes(true);
    ASSERT_EQ(play_file(path), 0);
    ASSERT_TRUE(wait_until([] { return sim_events_count(ev_write_refused) >= 3; }, 5000));
    auto started = std::chrono::steady_clock::now();
    stop_playback();
    auto took = std::chrono::steady_clock::now() - started;
    EXPECT_LT(took, std::chrono::milliseconds(1000));
    EXPECT_EQ(playback.thread, nullptr);
    EXPECT_EQ(sim_events_count(ev_is_playing), 0) << "a stopped thread drained";
    EXPECT_EQ(sim_events_count(ev_post), 0);
    EXPECT_EQ(sim_events_count(ev_write), 0);
}

TEST_F(DecodeThread, ARefusedWriteWithRoomToSpareIsRetriedAfterOneMillisecond)
{
    std::string path = three_songs();
    sim_session_install();
    sim_output_refuse_writes(true);
    ASSERT_EQ(play_file(path), 0);
    ASSERT_TRUE(wait_until([] { return sim_events_count(ev_write_refused) >= 1; }, 5000));
    // Retries are counted from here and set against the time that really passed, since a sleep may
    // run longer: 300 ms ask for at least 300 / 7 = 42.
    int before = sim_events_count(ev_write_refused);
    auto started = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    int retries = sim_events_count(ev_write_refused) - before;
    auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
    stop_playback();
    // 1-ms waits give close to one retry a millisecond; 10-ms waits can never give more than
    // a tenth of that. One in 7 ms leaves room for a busy machine and still tells them apart.
    EXPECT_GE(retries, (int)took.count() / 7) << retries << " retries in " << took.count() << " ms";
}

// Without a main window there is nobody to post to, and the bare host offers no visualisation
// hooks, so the end is seen by the output being asked whether it still plays.
TEST_F(DecodeThread, PlaysWithoutAnyOptionalHostService)
{
    std::string path = write_module("short.med", med_design_with_song_lengths(med_format_mmd0, {300}));
    sim_session_options bare;
    bare.main_window = false;
    bare.bare = true;
    sim_session_install(bare);
    ASSERT_EQ(play_file(path), 0);
    // The end phase asks the output once it is drained, then the thread returns.
    ASSERT_TRUE(wait_until([] { return sim_events_count(ev_is_playing) > 0; }, 10000));
    EXPECT_TRUE(sim_output_pcm() == reference_render(path, reference_options()));
    EXPECT_EQ(sim_events_count(ev_post), 0);
    EXPECT_EQ(sim_events_count(ev_add_pcm_first), 0);
}

// decode_thread is called straight from the test, on this thread. It has to see the flag before it
// touches the host, which leaves the event list empty, and give back its share of the session.
TEST_F(DecodeThread, ThreadStartedWithTheStopFlagSetReturnsAtOnce)
{
    sim_session_install();
    decode_session* session = decode_session_create();
    ASSERT_NE(session, nullptr);
    decode_session_release(session);  // the thread is the one owner left
    session->stop.store(1);            // as stop_playback sets it before the thread looks
    // This drops the last share in the session, so session must not be used after the call.
    EXPECT_EQ(decode_thread(session), 0);
    EXPECT_TRUE(sim_events().empty());
    // A session it did not release shows as a leak to the sanitizer's leak check.
}


// The audio from `from` to the end of what was written.
std::vector<int16_t> pcm_from(int64_t from)
{
    std::vector<int16_t> pcm = sim_output_pcm();
    // Frame from begins at sample from * 2; a start past the end gives no audio.
    if ((int64_t)pcm.size() < from * 2) return {};
    return std::vector<int16_t>(pcm.begin() + from * 2, pcm.end());
}

// The thread drops rendered frames up to the time asked for, so the place is exact even inside a
// block of music. 5555 with play all on is 5555 - 4000 = 1555 ms into song 1; 9000 with it off is
// cut to the song's end at 4000.
TEST_F(DecodeThread, ASeekLandsOnTheTimeAskedForToTheFrame)
{
    // Songs of one block each: libxmp itself can only go back to a song's start.
    struct {
        const char* what;
        int play_all;
        int32_t seek, song, offset, flush, length;
    } cases[] = {
        {"within the song", 0, 2730, 0, 2730, 2730, 4000},
        {"a time that is no whole frame", 0, 1234, 0, 1234, 1234, 4000},
        {"play all, into the second song", 1, 5555, 1, 1555, 5555, 10000},
        {"past the song's end: its end", 0, 9000, 0, 4000, 4000, 4000},
        {"play all, past the file's end: its end", 1, 20000, 1, 6000, 10000, 10000},
    };
    std::string path = write_module("long_blocks.mmd1", one_block_songs(med_format_mmd1, {4000, 6000}));
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        set_play_all(c.play_all);
        play_waiting(path);
        the_plugin.set_output_time(c.seek);
        ASSERT_TRUE(wait_for_flushes(1));
        // The room is opened after the flush, so what is written from here belongs to the new
        // place.
        sim_output_set_room(-1);
        ASSERT_TRUE(wait_for_end_of_stream(10000));
        auto flushes = sim_events_of(ev_flush);
        ASSERT_EQ(flushes.size(), 1u);
        EXPECT_EQ(flushes[0].a, c.flush);
        EXPECT_EQ(playback.current_song.load(), c.song);

        reference_options from;
        from.play_all = c.play_all != 0;
        from.start_song = c.song;
        from.seek_ms = c.offset;
        // frames_written at the flush marks where the audio from the new place begins.
        std::vector<int16_t> after_seek = pcm_from(flushes[0].frames_written);
        EXPECT_TRUE(after_seek == reference_render(path, from)) << "not the music from the time asked for";
        // What is left of the song is written, give or take the last block's padding.
        EXPECT_NEAR((double)after_seek.size() / 2, (c.length - c.flush) * 44.1, 576.0);
        // A block of 576 frames lasts 13.06 ms; the clock may pass the length by the last block's
        // padding, rounded up to 14.
        EXPECT_LE(the_plugin.output_time(), c.length + 14) << "the clock ran past the length";
        stop_playback();
    }
}

// An echo keeps past sound, here 100 ms or 4410 frames of it, and a jump must not let that be
// heard at the new place. Both ways to jump are tried.
TEST_F(DecodeThread, TheEchoStartsEmptyAtASeekAndAtASongRequest)
{
    med_module_design tune = one_block_songs(med_format_mmd2, {2000, 3000});
    tune.echo_type = 1;
    tune.echo_depth = 1;
    tune.echo_length = 100;
    std::string path = write_module("echoed.mmd2", tune);
    struct {
        const char* what;
        int32_t seek, song_request, song, offset;
    } cases[] = {
        {"seek", 1500, -1, 0, 1500},
        {"song request", -1, 1, 1, 0},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The output holds about 0.37 s: the thread renders that much, echo and all, and waits.
        sim_output_options manual;
        manual.clock = sim_clock_manual;
        manual.capacity = 65536;
        sim_session_install(sim_session_options(), manual);
        ASSERT_EQ(play_file(path), 0);
        ASSERT_TRUE(wait_for_idle_pass());
        // 20 blocks are 11520 frames, more than twice the echo's length, so the echo holds sound
        // when the jump comes.
        ASSERT_GT(sim_output_frames_written(), 576 * 20);
        // -1 marks the kind of request that a case does not make.
        if (c.seek >= 0) the_plugin.set_output_time(c.seek);
        if (c.song_request >= 0) {
            ASSERT_TRUE(request_song(path, c.song_request));
        }
        ASSERT_TRUE(wait_for_flushes(1));
        int64_t from = sim_events_of(ev_flush)[0].frames_written;
        // Again 20 blocks, long enough for a leftover echo to come through in the comparison.
        ASSERT_TRUE(wait_until([&] { return sim_output_frames_written() >= from + 576 * 20; }, 5000));

        reference_options expected;
        expected.echo_type = 1;
        expected.echo_depth = 1;
        expected.echo_length_ms = 100;
        expected.start_song = c.song;
        expected.seek_ms = c.offset;
        // The reference plays as much before it jumps the same way, and clears its echo.
        expected.played_before_jump = from;
        std::vector<int16_t> reference = reference_render_frames(path, expected, 576 * 20);
        EXPECT_TRUE(head(pcm_from(from), 576 * 20) == reference) << "the echo carried sound from before the jump";
        stop_playback();
    }
}

// Three polls of the output show that the thread has written the song and waits for it to be
// played. The stop must end this wait and leave out the post.
TEST_F(DecodeThread, StopDuringTheFinalDrainReturnsAtOnceWithoutEndOfStream)
{
    std::string path = write_module("short.med", med_design_with_song_lengths(med_format_mmd0, {500}));
    sim_output_options manual;
    manual.clock = sim_clock_manual;  // nothing plays: the drain lasts until the stop
    sim_session_install(sim_session_options(), manual);
    ASSERT_EQ(play_file(path), 0);
    ASSERT_TRUE(wait_until([] { return sim_events_count(ev_is_playing) >= 3; }, 10000));
    auto started = std::chrono::steady_clock::now();
    stop_playback();
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(1000));
    EXPECT_EQ(playback.thread, nullptr);
    EXPECT_EQ(posted(end_of_stream), 0);
}

// Reaching the end does not finish the thread: it goes on taking requests, both while the output
// drains and after the end was posted. A served request starts a new run to the end, which is
// posted in its turn, so the count goes from ends_before to ends_before + 1.
TEST_F(DecodeThread, RequestsAtTheEndOfTheSongAreServedAndTheEndIsReportedAgain)
{
    struct {
        const char* what;
        bool after_the_end;  // else during the drain
        int32_t seek, song_request, song, flush, length;
    } cases[] = {
        {"seek during the drain", false, 600, -1, 0, 600, 1000},
        {"song during the drain", false, -1, 2, 2, 0, 3000},
        {"seek after the end", true, 250, -1, 0, 250, 1000},
        {"song after the end", true, -1, 1, 1, 0, 2000},
    };
    std::string path = three_songs();
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        sim_output_options manual;
        manual.clock = sim_clock_manual;
        sim_session_install(sim_session_options(), manual);
        ASSERT_EQ(play_file(path), 0);
        ASSERT_TRUE(wait_until([] { return sim_events_count(ev_is_playing) >= 2; }, 10000));
        int ends_before = 0;
        if (c.after_the_end) {
            sim_output_play(-1);
            ASSERT_TRUE(wait_for_end_of_stream(5000));
            ends_before = 1;
        }
        EXPECT_EQ(posted(end_of_stream), ends_before);
        if (c.seek >= 0) the_plugin.set_output_time(c.seek);
        if (c.song_request >= 0) {
            ASSERT_TRUE(request_song(path, c.song_request));
        }
        ASSERT_TRUE(wait_for_flushes(1)) << "the request was not served";
        auto flush = sim_events_of(ev_flush)[0];
        EXPECT_EQ(flush.a, c.flush);
        EXPECT_EQ(playback.current_song.load(), c.song);
        EXPECT_EQ(the_plugin.length(), c.length);
        // The new end is reported once, when the output has played it.
        int polls = sim_events_count(ev_is_playing);
        // Two more polls show that the thread has come back to waiting for the output to drain.
        ASSERT_TRUE(wait_until([&] { return sim_events_count(ev_is_playing) >= polls + 2; }, 10000));
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        EXPECT_EQ(posted(end_of_stream), ends_before) << "reported before the new end was played";
        sim_output_play(-1);
        ASSERT_TRUE(wait_until([&] { return posted(end_of_stream) == ends_before + 1; }, 5000));
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_EQ(posted(end_of_stream), ends_before + 1);

        reference_options from;
        from.start_song = c.song;
        // Play all is off here, so the flush time is also the place within the song.
        from.seek_ms = c.flush;
        std::vector<int16_t> after = pcm_from(flush.frames_written);
        std::vector<int16_t> reference = reference_render(path, from);
        // The sizes are compared first because std::equal reads as many samples from the reference
        // as after holds. Its comparison begins one block, 1152 samples, behind the jump.
        ASSERT_EQ(after.size(), reference.size());
        EXPECT_TRUE(std::equal(after.begin() + 576 * 2, after.end(), reference.begin() + 576 * 2));
        EXPECT_LE(the_plugin.output_time(), c.length + 14);
        stop_playback();
    }
}

// Play all changes what time 0 means, so the thread flushes to the moment being heard, counted the
// new way. Song 1 starts at 1000 ms: 500 ms into it the clock goes from 500 to 1500 when play all
// comes on, and 700 ms into it from 1700 to 700 when it goes off.
TEST_F(DecodeThread, TogglingPlayAllMovesTheClockToTheSameMomentCountedTheNewWay)
{
    struct {
        const char* what;
        int play_all_before;
        int32_t heard_in_song;  // ms of song 1 played when the setting changes
        int32_t clock_after, length_after;
    } cases[] = {
        {"on in the second song", 0, 500, 1500, 6000},
        {"off in the second song", 1, 700, 700, 2000},
    };
    std::string path = three_songs();
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        set_play_all(c.play_all_before);
        sim_output_options manual;
        manual.clock = sim_clock_manual;
        sim_session_install(sim_session_options(), manual);
        ASSERT_EQ(play_file(path), 0);
        ASSERT_TRUE(request_song(path, 1));
        ASSERT_TRUE(wait_for_flushes(1));
        sim_event request = sim_events_of(ev_flush)[0];
        // The flush of the song request tells where song 1 starts on the clock: 0 with play all
        // off, 1000 with it on.
        int32_t song_start = (int32_t)request.a;
        // 44.1 frames a millisecond, in whole numbers: 500 ms are 22050 frames, 700 ms are 30870.
        int64_t heard_frames = (int64_t)c.heard_in_song * 441 / 10;
        ASSERT_TRUE(wait_until([&] { return sim_output_frames_written() >= request.frames_written + heard_frames; },
                               5000));
        // At least as much has been written as is played here; the thread must resume from what
        // was heard, not from what it has rendered.
        sim_output_play(heard_frames * 4);
        ASSERT_EQ(the_plugin.output_time(), song_start + c.heard_in_song);

        player_settings changed = copy_current_settings();
        changed.play_all = !c.play_all_before;
        store_current_settings(&changed);
        playback_note_settings_changed();
        ASSERT_TRUE(wait_for_flushes(2));
        auto flush = sim_events_of(ev_flush)[1];
        EXPECT_EQ(flush.a, c.clock_after);
        EXPECT_EQ(the_plugin.output_time(), c.clock_after);
        EXPECT_TRUE(wait_until([&] { return the_plugin.length() == c.length_after; }, 5000));

        // The music goes on from the moment the listener had reached.
        ASSERT_TRUE(wait_until([&] { return sim_output_frames_written() >= flush.frames_written + 576 * 8; }, 5000));
        reference_options from;
        from.start_song = 1;
        from.seek_ms = c.heard_in_song;
        from.play_all = changed.play_all != 0;
        EXPECT_TRUE(head(pcm_from(flush.frames_written), 576 * 8) == reference_render_frames(path, from, 576 * 8));
        stop_playback();
    }
}

// A module that libxmp loads with a length of 0 (no orders in its song): a length of 0 is not
// known, so nothing holds the clock at 0 and every seek goes where it was asked; the end it
// reaches at once is reported once, however often a seek lands on it again.
TEST_F(DecodeThread, ALengthOfZeroIsUnknownToTheClockAndToSeeks)
{
    std::string path = no_orders();
    sim_session_install();
    ASSERT_EQ(play_file(path), 0);
    EXPECT_EQ(the_plugin.length(), -1000) << "a length of 0 is shown as unknown";
    ASSERT_TRUE(wait_for_end_of_stream(5000));
    // Flushes are counted over the whole playback, so each seek waits for one more than the last.
    int flushes = 0;
    for (int seek : {5000, 0, 5000}) {
        the_plugin.set_output_time(seek);
        ASSERT_TRUE(wait_for_flushes(++flushes)) << "seek to " << seek;
        EXPECT_EQ(sim_events_of(ev_flush).back().a, seek);
        EXPECT_EQ(the_plugin.output_time(), seek) << "the clock is the output's";
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(posted(end_of_stream), 1) << "one end reached, one end reported";
    stop_playback();
}

// Songs whose lengths add up past 2^31 ms: the clock counted over the whole file stops at the
// largest time the player can take instead of wrapping.
TEST_F(DecodeThread, ClockOverSongsLongerThanTwoToThe31MsStopsAtTheLargestTime)
{
    sim_output_options manual;
    manual.clock = sim_clock_manual;
    sim_session_install(sim_session_options(), manual);
    std::string path = three_songs();
    ASSERT_EQ(play_file(path), 0);
    ASSERT_TRUE(request_song(path, 2));
    ASSERT_TRUE(wait_for_flushes(1));
    int64_t from = sim_events_of(ev_flush)[0].frames_written;
    ASSERT_TRUE(wait_until([&] { return sim_output_frames_written() >= from + 22050; }, 5000));
    // 22050 frames are 500 ms, the place the clock shows before the table changes.
    sim_output_play(22050 * 4);
    ASSERT_EQ(the_plugin.output_time(), 500);
    // The thread reads the song table only to serve a request, and takes the one below after
    // the table has changed.
    playback.session->summary.song_durations[0] = 2000000000;
    playback.session->summary.song_durations[1] = 2000000000;
    player_settings changed = copy_current_settings();
    changed.play_all = 1;
    store_current_settings(&changed);
    playback_note_settings_changed();
    ASSERT_TRUE(wait_for_flushes(2));
    // Song 2 would now start at 4000000000 ms and the moment heard lies 500 ms later; that is past
    // INT32_MAX, 2147483647, so the flush gets the limit.
    EXPECT_EQ(sim_events_of(ev_flush)[1].a, INT32_MAX);
    stop_playback();
}

// Dropping the frames of a seek into a very long order ends at a stop, well within its wait.
TEST_F(DecodeThread, StopEndsASeekThatIsStillDroppingFrames)
{
    med_module_design tune = med_design_with_song_lengths(med_format_mmd3, {1000});
    // One order of 256 rows at 4 s makes 1024 s, the length checked below; a seek to 1000 s has to
    // render and drop nearly all of it.
    tune.song_rows = {256};
    tune.rows_per_block = 256;
    tune.tempo = 20;
    tune.ticks_per_row = 32;  // 4 s rows: one order of 1024 s
    tune.channels = 32;       // every track sounding, so that rendering it takes long
    std::vector<med_cell> cells((size_t)256 * tune.channels);
    for (int track = 0; track < tune.channels; track++) {
        // The first row's cells come first in the table, one for each track, so these notes 48 to
        // 79 are struck at the start.
        cells[(size_t)track].note = med_note(med_format_mmd3, 48 + track);
        cells[(size_t)track].instrument = 1;
    }
    tune.song_notes = {cells};
    std::string path = write_module("long_order.med", tune);
    sim_output_options manual;
    manual.clock = sim_clock_manual;
    sim_session_install(sim_session_options(), manual);
    ASSERT_EQ(play_file(path), 0);
    ASSERT_EQ(the_plugin.length(), 1024000);
    ASSERT_TRUE(wait_for_idle_pass());
    the_plugin.set_output_time(1000000);
    // The slot goes back to -1 when the thread takes the request, so the stop arrives after the
    // seek has begun.
    ASSERT_TRUE(wait_until([] { return playback.seek_request.load() == -1; }, 5000));
    platform_limit_thread_waits(500);  // dropping the 1000 s takes seconds; one block, a millisecond
    stop_playback();
    // A thread that ended in time is no longer counted; one that stop_playback gave up on would
    // still be running.
    EXPECT_EQ(platform_threads_running(), 0) << "stop gave up on a thread still dropping frames";
    EXPECT_EQ(sim_events_count(ev_flush), 0) << "the stopped seek went on to flush";
}

// stop_playback gives up a thread held in a host call; once released, the thread takes no
// request of the next playback, changes no song or length of it and calls the host no more.
TEST_F(DecodeThread, AGivenUpThreadLeavesTheNextPlaybackAlone)
{
    struct {
        const char* what;
        sim_event_kind held;
    } cases[] = {
        {"held in the flush of a seek", ev_flush},
        {"held in can_write", ev_can_write},
    };
    std::string path = write_module("long.med", med_design_with_song_lengths(med_format_mmd1, {20000}));
    std::string next = three_songs();
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A short limit lets stop_playback give up soon on the thread held in the host.
        platform_limit_thread_waits(200);
        sim_output_options manual;
        manual.clock = sim_clock_manual;
        manual.capacity = 65536;
        sim_session_install(sim_session_options(), manual);
        ASSERT_EQ(play_file(path), 0);
        ASSERT_TRUE(wait_for_idle_pass());
        sim_output_hold_next(c.held);
        if (c.held == ev_flush) the_plugin.set_output_time(3000);
        ASSERT_TRUE(wait_until([] { return sim_output_call_is_held(); }, 5000));
        // The held thread stays alive until it is released, so the next playback's thread cannot
        // have the same id.
        std::thread::id given_up = sim_events_of(ev_can_write).back().thread;

        auto started = std::chrono::steady_clock::now();
        stop_playback();
        EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(200));
        ASSERT_EQ(platform_threads_running(), 1) << "the thread was not given up";

        // The next file plays, its thread idle for want of room, and the player asks of it.
        sim_output_set_room(0);
        ASSERT_EQ(play_file(next), 0);
        ASSERT_TRUE(wait_for_idle_pass());
        size_t before_release = sim_events().size();
        ASSERT_TRUE(request_song(next, 2));
        the_plugin.set_output_time(1000);
        playback_note_settings_changed();
        sim_output_release_held();  // a thread that went on would take what was just asked
        // The next playback's thread is the one left running.
        ASSERT_TRUE(wait_until([] { return platform_threads_running() == 1; }, 5000)) << "it never ended";
        ASSERT_TRUE(wait_for_flushes(2));
        ASSERT_TRUE(wait_for_idle_pass());

        now_playing view;
        // The next playback must have kept what was asked of it: song 2 and its own 3000 ms, as
        // play all is off.
        ASSERT_TRUE(playback_now_playing(nullptr, &view, nullptr, 0));
        EXPECT_EQ(view.song, 2) << "the next playback lost its song request";
        EXPECT_EQ(view.length_ms, 3000);
        auto events = sim_events();
        int calls = 0, flushes = 0;
        for (size_t i = before_release; i < events.size(); i++) {
            if (events[i].thread == given_up) {
                calls++;
                EXPECT_EQ(events[i].kind, c.held) << "called the host after it was given up";
            } else if (events[i].kind == ev_flush) {
                flushes++;
            }
        }
        // The held call itself may still be recorded after the release; the given-up thread may
        // make no other.
        EXPECT_LE(calls, 1);
        EXPECT_EQ(flushes, 2) << "the next playback's own thread serves its song and seek";
        stop_playback();
        platform_limit_thread_waits(0);
    }
}

}  // namespace
