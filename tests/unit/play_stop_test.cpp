// The play and stop hooks: what they ask of the host and in which order, what every failure
// releases, the file's panning, separation and echo, and a decode thread that will not end.
#include <gtest/gtest.h>

#include <string.h>

#include <filesystem>

#include "platform/thread_seam.h"
#include "playback/decode_session.h"
#include "playback/echo_mixer.h"
#include "playback/now_playing.h"
#include "playback/playback_state.h"
#include "playback_fixture.h"
#include "support/protracker_writer.h"
#include "plugin/plugin_entry.h"
#include "support/settings_checks.h"

namespace {

class PlayStop : public PlaybackFixture {};

std::vector<int> channel_pans(xmp_context context)
{
    std::vector<int> pans;
    xmp_module_info info;
    memset(&info, 0, sizeof info);
    xmp_get_module_info(context, &info);
    if (!info.mod) return pans;
    for (int i = 0; i < info.mod->chn; i++) pans.push_back(info.mod->xxc[i].pan);
    return pans;
}

// The panning libxmp gives the module by itself, loaded with that default pan.
std::vector<int> own_pans(const std::string& path, int separation)
{
    xmp_context context = xmp_create_context();
    xmp_set_player(context, XMP_PLAYER_DEFPAN, separation);
    std::vector<int> pans;
    if (xmp_load_module(context, (char*)path.c_str()) == 0) pans = channel_pans(context);
    xmp_free_context(context);
    return pans;
}

// A settings change noted while the decode thread is stuck on a write the output refuses, and
// the file stopped before the thread could take it: the change is left pending, as when one
// is confirmed while the last file drains.
void leave_settings_change_pending(const std::string& path)
{
    sim_session_install();
    sim_output_refuse_writes(true);
    ASSERT_EQ(play_file(path), 0);
    ASSERT_TRUE(wait_until([] { return sim_events_count(ev_write_refused) >= 1; }, 5000));
    playback_note_settings_changed();
    stop_playback();
    sim_output_refuse_writes(false);
}

void expect_idle(void)
{
    EXPECT_EQ(playback.context, nullptr);
    EXPECT_EQ(playback.thread, nullptr);
    EXPECT_EQ(playback.echo, nullptr);
    EXPECT_EQ(playback.output, nullptr);
    EXPECT_EQ(playback.path[0], 0);
    EXPECT_EQ(playback.summary.type[0], 0);
    EXPECT_EQ(playback.summary.comment, nullptr);
    EXPECT_EQ(playback.summary.song_count, 0);
    EXPECT_EQ(playback.length_ms.load(), 0);
    EXPECT_EQ(playback.current_song.load(), 0);
    EXPECT_EQ(playback.seek_request.load(), -1);
    EXPECT_EQ(playback.song_request.load(), -1);
    EXPECT_EQ(playback.stop_flag.load(), 0);
    EXPECT_EQ(playback.pause_flag.load(), 0);
    EXPECT_EQ(platform_threads_running(), 0);
    EXPECT_FALSE(sim_output_is_open());
}

TEST_F(PlayStop, PlayOpensTheOutputAndTellsTheHostInOrder)
{
    med_module_design tune = med_design_with_song_lengths(med_format_mmd1, {1000, 2000});
    tune.name = "Ordered";
    std::string path = write_module("ordered.mmd1", tune);
    sim_session_install();
    the_plugin.set_volume(100);
    the_plugin.set_pan(-20);
    the_plugin.pause();  // the next play clears it
    sim_events_clear();
    sim_output_set_room(0);
    ASSERT_EQ(play_file(path), 0);
    ASSERT_TRUE(wait_for_idle_pass());

    auto events = sim_events();
    std::thread::id host_thread = std::this_thread::get_id();
    // Nothing played before: the play before it stopped nothing, so it ended nothing of the host's.
    ASSERT_GE(events.size(), 6u);
    const sim_event_kind order[] = {ev_open, ev_set_volume, ev_set_pan, ev_vis_init, ev_vis_set_info, ev_set_info};
    for (size_t i = 0; i < 6; i++) {
        EXPECT_EQ(events[i].kind, order[i]) << "event " << i;
        EXPECT_EQ(events[i].thread, host_thread) << "event " << i;
    }
    EXPECT_EQ(events[0].a, 44100);
    EXPECT_EQ(events[0].b, 2);
    EXPECT_EQ(events[0].c, 16);
    EXPECT_EQ(events[0].d, -1 * 100000 - 1);  // buffer and prebuffer lengths left to the host
    EXPECT_EQ(events[1].a, 100);
    EXPECT_EQ(events[2].a, -20);
    EXPECT_EQ(events[3].a, 30);  // the latency open returned
    EXPECT_EQ(events[3].b, 44100);
    EXPECT_EQ(events[4].a, 44100);
    EXPECT_EQ(events[4].b, 2);
    EXPECT_EQ(events[5].a, 1411);
    EXPECT_EQ(events[5].b, 44);
    EXPECT_EQ(events[5].c, 2) << "the player sizes its equaliser by this channel count";
    EXPECT_EQ(events[5].d, 1);
    for (size_t i = 6; i < events.size(); i++) EXPECT_NE(events[i].thread, host_thread);

    EXPECT_EQ(the_plugin.is_paused(), 0);
    EXPECT_NE(playback.context, nullptr);
    EXPECT_NE(playback.thread, nullptr);
    EXPECT_EQ(playback.output, the_plugin.output);
    EXPECT_EQ(std::u16string(playback.path), to_u16(path));
    EXPECT_STREQ(playback.summary.name, "Ordered");
    EXPECT_EQ(playback.summary.song_count, 2);
    EXPECT_EQ(playback.current_song.load(), 0);
    EXPECT_EQ(the_plugin.length(), 1000);
    EXPECT_EQ(xmp_get_player(playback.context, XMP_PLAYER_STATE), XMP_STATE_PLAYING);
}

TEST_F(PlayStop, EmptyOrNullPathIsRefusedAndTheFilePlayingGoesOn)
{
    std::string path = three_songs();
    play_waiting(path);
    platform_thread* thread = playback.thread;
    xmp_context context = playback.context;
    sim_events_clear();
    EXPECT_EQ(the_plugin.play(u""), -1);
    EXPECT_EQ(the_plugin.play(nullptr), -1);
    EXPECT_EQ(playback.thread, thread);
    EXPECT_EQ(playback.context, context);
    EXPECT_EQ(sim_events_count(ev_close), 0);
    EXPECT_EQ(sim_events_count(ev_vis_deinit), 0);
    ASSERT_TRUE(wait_for_idle_pass()) << "the thread no longer runs";
}

TEST_F(PlayStop, EveryFailureReleasesWhatWasTaken)
{
    std::string good = three_songs();
    std::string other = file("other.mod");
    ASSERT_TRUE(write_bytes_file(other, write_protracker_module()));
    std::string garbage = file("garbage.med");
    ASSERT_TRUE(write_bytes_file(garbage, std::vector<uint8_t>(3000, 0x5A)));
    std::vector<uint8_t> truncated = truncate_module(write_med_module(med_design_with_song_lengths(med_format_mmd2, {1000})), 60);
    std::string damaged = file("damaged.mmd2");
    ASSERT_TRUE(write_bytes_file(damaged, truncated));

    struct {
        const char* what;
        std::string path;
        bool output;
        int latency;
        int opens;  // open calls expected
    } cases[] = {
        {"missing file", file("missing.med"), true, 30, 0},
        {"another tracker's module", other, true, 30, 0},
        {"not a module", garbage, true, 30, 0},
        {"damaged module", damaged, true, 30, 0},
        {"no output module", good, false, 30, 0},
        {"the output does not open", good, true, -1, 1},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        sim_session_options host;
        host.output = c.output;
        sim_output_options output;
        output.latency_ms = c.latency;
        sim_session_install(host, output);
        EXPECT_EQ(play_file(c.path), -1);
        expect_idle();
        EXPECT_EQ(sim_events_count(ev_open), c.opens);
        EXPECT_EQ(sim_events_count(ev_close), 0) << "closed an output that never opened";
        EXPECT_EQ(sim_events_count(ev_vis_init), 0);
        EXPECT_EQ(sim_events_count(ev_write), 0);
    }
}

TEST_F(PlayStop, SecondPlayEndsTheFirstPlaybackBeforeLoadingTheNext)
{
    std::string first = three_songs();
    std::string second = write_module("second.med", med_design_with_song_lengths(med_format_mmd0, {2000}));
    play_waiting(first);
    std::thread::id first_thread = sim_events_of(ev_can_write).back().thread;
    sim_events_clear();
    ASSERT_EQ(play_file(second), 0);
    ASSERT_TRUE(wait_for_idle_pass());

    auto events = sim_events();
    int close_at = last_event(events, ev_close);
    ASSERT_GE(close_at, 0);
    int deinit_at = -1, open_at = -1;
    for (int i = 0; i < (int)events.size(); i++) {
        if (events[(size_t)i].kind == ev_vis_deinit && deinit_at < 0) deinit_at = i;
        if (events[(size_t)i].kind == ev_open && open_at < 0) open_at = i;
    }
    EXPECT_LT(close_at, deinit_at);
    EXPECT_LT(deinit_at, open_at);
    EXPECT_EQ(sim_events_count(ev_close), 1);
    // Between the close and the new open only the host's thread acts: the first thread has
    // ended (a new thread may reuse its identifier later).
    for (int i = close_at; i <= open_at; i++)
        EXPECT_EQ(events[(size_t)i].thread, std::this_thread::get_id()) << "another thread ran at event " << i;
    EXPECT_NE(first_thread, std::this_thread::get_id());
    EXPECT_EQ(std::u16string(playback.path), to_u16(second));
    EXPECT_EQ(playback.summary.song_count, 1);
    EXPECT_EQ(the_plugin.length(), 2000);
    EXPECT_EQ(platform_threads_running(), 1);
}

TEST_F(PlayStop, StopReleasesEverythingButVolumePanAndPendingSettings)
{
    med_module_design tune = med_design_with_song_lengths(med_format_mmd2, {1000});
    tune.annotation = "a comment that the summary copies";
    tune.echo_type = 1;
    tune.echo_depth = 2;
    tune.echo_length = 50;
    std::string path = write_module("echo.mmd2", tune);
    play_waiting(path);
    ASSERT_NE(playback.echo, nullptr);
    ASSERT_NE(playback.summary.comment, nullptr);
    the_plugin.set_volume(77);
    the_plugin.set_pan(33);
    the_plugin.set_output_time(400);
    sim_events_clear();
    the_plugin.stop();
    expect_idle();
    EXPECT_EQ(playback.volume, 77);
    EXPECT_EQ(playback.pan, 33);
    EXPECT_EQ(sim_events_count(ev_close), 1);
    EXPECT_EQ(sim_events_count(ev_vis_deinit), 1);

    leave_settings_change_pending(path);
    EXPECT_EQ(playback.settings_changed.load(), 1) << "stop leaves the flag; the next play lowers it";

    // The next play hands the remembered volume and pan to the new output.
    sim_events_clear();
    ASSERT_EQ(play_file(path), 0);
    auto volumes = sim_events_of(ev_set_volume);
    auto pans = sim_events_of(ev_set_pan);
    ASSERT_EQ(volumes.size(), 1u);
    ASSERT_EQ(pans.size(), 1u);
    EXPECT_EQ(volumes[0].a, 77);
    EXPECT_EQ(pans[0].a, 33);
}

// The player asks for the current file's title with a null path right after a stop; an empty
// answer would make it show the bare file name in place of the module's title.
// A null path is the player's current entry, which moves while stopped: the stopped file's
// own entry keeps the title and length it was shown, any other entry is described as itself.
TEST_F(PlayStop, ANullPathAfterAStopMeansThePlayersCurrentEntry)
{
    std::string played = three_songs();
    med_module_design other_tune = med_design_with_song_lengths(med_format_mmd0, {1500});
    other_tune.name = "Next One";
    std::string next = write_module("next.med", other_tune);
    play_waiting(played);
    ASSERT_TRUE(request_song(played, 2));
    ASSERT_TRUE(wait_for_flushes(1));
    char16_t playing_title[2048], title[2048];
    int playing_length = 0, length = 0;
    the_plugin.describe_file(nullptr, playing_title, &playing_length);
    stop_playback();
    EXPECT_EQ(the_plugin.length(), -1000) << "nothing plays: the length is unknown";

    struct {
        const char* what;
        std::string entry;
        std::u16string title;
        int length;
    } cases[] = {
        {"the stopped file keeps its entry", played, u"Writer Test (3/3)", 3000},
        {"Next moved the current entry", next, u"Next One", 1500},
        {"a missing file names itself", file("missing.med"), u"missing.med", -1},
        {"back on the stopped file", played, u"Writer Test (3/3)", 3000},
    };
    for (const auto& c : cases) {
        sim_playlist_set_current(to_u16(c.entry).c_str());
        the_plugin.describe_file(nullptr, title, &length);
        EXPECT_EQ(std::u16string(title), c.title) << c.what;
        EXPECT_EQ(length, c.length) << c.what;
    }
    EXPECT_EQ(std::u16string(playing_title), u"Writer Test (3/3)");
    EXPECT_EQ(playing_length, 3000);

    // A failed play moves the current entry to its file and leaves the stopped one's title.
    EXPECT_NE(play_file(file("missing.med")), 0);
    the_plugin.describe_file(u"", title, &length);
    EXPECT_EQ(std::u16string(title), u"missing.med");
    sim_playlist_set_current(to_u16(played).c_str());
    the_plugin.describe_file(nullptr, title, &length);
    EXPECT_EQ(std::u16string(title), u"Writer Test (3/3)");
}

// The current entry is asked of the main window on its own thread only: from any other
// thread there is no answer, and the player is told nothing it could misplace.
TEST_F(PlayStop, ANullPathWithNoAnswerFromThePlayerIsAnEmptyTitle)
{
    std::string played = three_songs();
    play_waiting(played);
    stop_playback();
    char16_t title[2048] = u"x";
    int length = 0;
    std::thread([&] { the_plugin.describe_file(nullptr, title, &length); }).join();
    EXPECT_EQ(std::u16string(title), u"") << "the window's thread was not the caller's";
    EXPECT_EQ(length, -1);

    sim_playlist_set_current(u"");
    title[0] = u'x';
    the_plugin.describe_file(nullptr, title, &length);
    EXPECT_EQ(std::u16string(title), u"") << "the player has no current entry";
    EXPECT_EQ(length, -1);

    sim_in_module* record = sim_view(&the_plugin);
    void* window = record->main_window;
    record->main_window = nullptr;
    sim_playlist_set_current(to_u16(played).c_str());
    title[0] = u'x';
    the_plugin.describe_file(nullptr, title, &length);
    record->main_window = window;
    EXPECT_EQ(std::u16string(title), u"") << "no main window";
    EXPECT_EQ(length, -1);
}

// Quit in the player's bookmark mode, or a stop with nothing played, calls nothing of the host.
TEST_F(PlayStop, StopWithNothingPlayedCallsNothingOfThePlayer)
{
    sim_session_install();
    the_plugin.stop();
    the_plugin.stop();
    EXPECT_EQ(sim_events().size(), 0u);
    expect_idle();

    play_waiting(three_songs());
    the_plugin.stop();
    the_plugin.stop();
    EXPECT_EQ(sim_events_count(ev_vis_deinit), 1) << "the second stop had nothing to end";
    EXPECT_EQ(sim_events_count(ev_close), 1);
}

TEST_F(PlayStop, LongPathIsKeptCutTo1023Units)
{
    std::string dir = folder;
    while (dir.size() < 1100) {
        dir += "/" + std::string(200, 'd');
        ASSERT_TRUE(std::filesystem::create_directory(dir) || std::filesystem::exists(dir));
    }
    std::string path = dir + "/long.med";
    ASSERT_TRUE(write_med_file(path, med_design_with_song_lengths(med_format_mmd0, {500})));
    play_waiting(path);
    std::u16string stored(playback.path);
    EXPECT_EQ(stored.size(), 1023u);
    EXPECT_EQ(stored, to_u16(path).substr(0, 1023));
}

TEST_F(PlayStop, HardPanningFollowsEchoTypeTrackPansAndFreePan)
{
    struct {
        const char* what;
        med_format format;
        uint8_t echo_type;
        bool track_pans;
        bool free_pan;
        int channels;
        bool hard;
    } cases[] = {
        {"MMD3, cross echo, track pans, no free pan: its own", med_format_mmd3, 2, true, false, 4, false},
        {"MMD2, cross echo, track pans, no free pan: hard", med_format_mmd2, 2, true, false, 4, true},
        {"MMD2, cross echo, track pans, free pan: its own", med_format_mmd2, 2, true, true, 4, false},
        {"MMD3, cross echo, track pans, free pan: its own", med_format_mmd3, 2, true, true, 4, false},
        {"MMD2, cross echo, no track pans: hard", med_format_mmd2, 2, false, true, 4, true},
        {"MMD3, cross echo, no track pans: hard", med_format_mmd3, 2, false, false, 4, true},
        {"MMD3, six tracks, cross echo, no track pans: hard", med_format_mmd3, 2, false, true, 6, true},
        {"MMD3, normal echo, no track pans: its own", med_format_mmd3, 1, false, false, 4, false},
        {"MMD2, no echo, no track pans: its own", med_format_mmd2, 0, false, false, 4, false},
        {"MMD2, normal echo, track pans, no free pan: its own", med_format_mmd2, 1, true, false, 4, false},
    };
    const int separation = 50;  // reaches the mixer only: the load keeps the module's own pans
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        med_module_design tune = med_design_with_song_lengths(c.format, {500});
        tune.channels = c.channels;
        tune.echo_type = c.echo_type;
        tune.echo_depth = 1;
        tune.echo_length = 20;
        tune.track_pans = c.track_pans;
        tune.track_pan_values.assign({-8, 12, 4, -16, 0, 6});
        tune.track_pan_values.resize((size_t)c.channels);
        tune.song_flags = c.free_pan ? 0x02 : 0x00;
        std::string path = write_module("pan.med", tune);
        set_separation(separation);
        play_waiting(path);

        std::vector<int> own = own_pans(path, 100);
        ASSERT_EQ(own.size(), (size_t)c.channels);
        const std::vector<int> hard_six = {0, 255, 255, 0, 0, 255};
        std::vector<int> hard(hard_six.begin(), hard_six.begin() + c.channels);
        // Without a track-pan table libxmp's own pans are the Amiga pattern already.
        if (c.track_pans) {
            EXPECT_NE(own, hard) << "the fixture cannot tell the two apart";
        }
        EXPECT_EQ(channel_pans(playback.context), c.hard ? hard : own);

        reference_options expected;
        expected.separation = separation;  // the mixer's separation; the load's default pan stays 100
        expected.hard_pan = c.hard;
        expected.echo_type = c.echo_type;
        expected.echo_depth = 1;
        expected.echo_length_ms = 20;
        std::vector<int16_t> reference = reference_render(path, expected);
        EXPECT_TRUE(audio_after(0, (int64_t)reference.size() / 2) == reference)
            << "the output differs from libxmp's rendering with that panning and echo";
        stop_playback();
    }
}

TEST_F(PlayStop, SeparationIsScaledByTheFilesStereoSeparation)
{
    struct {
        med_format format;
        uint8_t echo_type;
        int8_t stereo_separation;
        int setting;
        int mix;
    } cases[] = {
        {med_format_mmd2, 1, 2, 100, 50},  {med_format_mmd2, 0, 2, 100, 100}, {med_format_mmd2, 1, 5, 100, 100},
        {med_format_mmd2, 1, -1, 100, 0},  {med_format_mmd3, 2, 3, 100, 75},  {med_format_mmd3, 1, -4, 60, 0},
        {med_format_mmd3, 1, 4, 60, 60},   {med_format_mmd2, 1, 1, 60, 15},   {med_format_mmd2, 2, 0, 80, 80},
        {med_format_mmd2, 1, -5, 100, 100}, {med_format_mmd2, 1, 3, 90, 67},  {med_format_mmd1, 1, 2, 100, 100},
    };
    for (auto& c : cases) {
        SCOPED_TRACE("echo " + std::to_string(c.echo_type) + ", file separation " +
                     std::to_string(c.stereo_separation) + ", setting " + std::to_string(c.setting));
        med_module_design tune = med_design_with_song_lengths(c.format, {500});
        tune.echo_type = c.echo_type;
        tune.stereo_separation = c.stereo_separation;
        std::string path = write_module("separation.med", tune);
        set_separation(c.setting);
        play_waiting(path);
        EXPECT_EQ(xmp_get_player(playback.context, XMP_PLAYER_MIX), c.mix);
        EXPECT_EQ(xmp_get_player(playback.context, XMP_PLAYER_DEFPAN), 100) << "the module's own pans are kept";
        stop_playback();
    }
}

// The separation reaches the sound once, through the mixer: what plays equals libxmp's
// rendering of the module's own pans (or the hard pans) with MIX at the setting, scaled by the
// file's own separation, whether the setting was chosen before playing or while playing.
TEST_F(PlayStop, SeparationIsAppliedOnceByTheMixer)
{
    struct {
        const char* what;
        med_format format;
        uint8_t echo_type;
        int8_t file_separation;
        bool hard;
        int setting, mix;
    } cases[] = {
        {"own pans, 50", med_format_mmd1, 0, 0, false, 50, 50},
        {"own pans, 0", med_format_mmd1, 0, 0, false, 0, 0},
        {"hard pans, 50", med_format_mmd3, 2, 0, true, 50, 50},
        {"hard pans, 0", med_format_mmd3, 2, 0, true, 0, 0},
        {"the file's separation 2, 50", med_format_mmd2, 1, 2, false, 50, 25},
        {"the file's separation -3, 50", med_format_mmd3, 1, -3, false, 50, 0},
    };
    const int64_t frames = 576 * 12;
    for (auto& c : cases) {
        med_module_design tune = med_design_with_song_lengths(c.format, {1000});
        tune.echo_type = c.echo_type;
        tune.echo_depth = 1;
        tune.echo_length = 20;
        tune.stereo_separation = c.file_separation;
        if (!c.hard) {
            tune.track_pans = true;  // keeps an echo from hard panning the file
            tune.track_pan_values = {-12, 10, 4, -6};
        }
        std::string path = write_module("separation.med", tune);
        reference_options expected;
        expected.mix = c.mix;
        expected.hard_pan = c.hard;
        expected.echo_type = c.echo_type;
        expected.echo_depth = 1;
        expected.echo_length_ms = 20;
        std::vector<int16_t> reference = reference_render_frames(path, expected, frames);
        ASSERT_EQ((int64_t)reference.size(), frames * 2);
        reference_options twice = expected;
        twice.default_pan = c.setting;
        // libxmp's default pans (not a file's track pans) follow DEFPAN; at 0 every pan mixes
        // to the middle anyway.
        if (c.format == med_format_mmd1 && c.mix != 0) {
            ASSERT_FALSE(reference_render_frames(path, twice, frames) == reference)
                << c.what << ": the fixture cannot tell a separation applied twice";
        }

        for (bool during : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (during ? ", chosen while playing" : ", chosen before playing"));
            set_separation(during ? 100 : c.setting);
            // Seven blocks, then the thread waits for room; while playing, the change comes then.
            int64_t from = play_seven_blocks(path);
            ASSERT_EQ(from, 576 * 7);
            if (!during) from = 0;
            if (during) {
                set_separation(c.setting);
                playback_note_settings_changed();
                ASSERT_TRUE(wait_until([] { return playback.settings_changed.load() == 0; }, 5000));
            }
            EXPECT_EQ(xmp_get_player(playback.context, XMP_PLAYER_MIX), c.mix);
            std::vector<int16_t> got = play_on(from, frames - from);
            if (during && c.echo_type != 0) {
                // The echo goes on sounding the audio from before the change: only the mixer's
                // value above can be compared while playing.
                stop_playback();
                continue;
            }
            // libxmp takes a new mix at its next tick: the first block after a change is left out.
            int64_t skip = during ? 576 : 0;
            std::vector<int16_t> tail(got.begin() + skip * 2, got.end());
            EXPECT_TRUE(tail == std::vector<int16_t>(reference.begin() + (from + skip) * 2, reference.end()))
                << "differs from libxmp's rendering with DEFPAN 100 and MIX " << c.mix;
            stop_playback();
        }
    }
}

// A change confirmed while the last file drained leaves the flag raised; the next file must
// still play at its own scaled separation.
TEST_F(PlayStop, SettingsChangeLeftFromTheLastFileIsDroppedByTheNextPlay)
{
    med_module_design tune = med_design_with_song_lengths(med_format_mmd2, {500});
    tune.echo_type = 1;
    tune.stereo_separation = 2;
    tune.track_pans = true;
    tune.track_pan_values = {-12, 10, 4, -6};
    std::string path = write_module("scaled.mmd2", tune);
    set_separation(50);
    leave_settings_change_pending(path);
    ASSERT_EQ(playback.settings_changed.load(), 1);
    play_waiting(path);
    EXPECT_EQ(playback.settings_changed.load(), 0);
    ASSERT_TRUE(wait_for_idle_pass());
    EXPECT_EQ(xmp_get_player(playback.context, XMP_PLAYER_MIX), 25) << "the file's scaling is kept";
    reference_options expected;
    expected.mix = 25;
    expected.echo_type = 1;
    std::vector<int16_t> reference = reference_render(path, expected);
    EXPECT_TRUE(audio_after(0, (int64_t)reference.size() / 2) == reference);
}

TEST_F(PlayStop, EchoComesFromTheFilesMixSettings)
{
    struct {
        med_format format;
        uint8_t type, depth;
        uint16_t length_ms;
        bool echo;
        int32_t frames, gain;
    } cases[] = {
        {med_format_mmd2, 1, 3, 100, true, 4410, 4096},
        {med_format_mmd3, 2, 1, 0, true, 8820, 16384},
        {med_format_mmd3, 1, 9, 5000, true, 176400, 2048},
        {med_format_mmd2, 0, 3, 100, false, 0, 0},
        {med_format_mmd2, 3, 3, 100, false, 0, 0},
        {med_format_mmd0, 1, 3, 100, false, 0, 0},  // only MMD2 and MMD3 carry mix settings
    };
    for (auto& c : cases) {
        SCOPED_TRACE("type " + std::to_string(c.type) + ", depth " + std::to_string(c.depth));
        med_module_design tune = med_design_with_song_lengths(c.format, {500});
        tune.echo_type = c.type;
        tune.echo_depth = c.depth;
        tune.echo_length = c.length_ms;
        tune.track_pans = true;  // keeps cross echo from hard panning MMD3 files
        tune.track_pan_values.assign(4, 0);
        std::string path = write_module("echo.med", tune);
        play_waiting(path);
        if (!c.echo) {
            EXPECT_EQ(playback.echo, nullptr);
        } else {
            ASSERT_NE(playback.echo, nullptr);
            EXPECT_EQ(playback.echo->type, c.type);
            EXPECT_EQ(playback.echo->length, c.frames);
            EXPECT_EQ(playback.echo->gain, c.gain);
        }
        stop_playback();
    }
}

TEST_F(PlayStop, EchoedOutputIsLibxmpsRenderingThroughTheEchoMixer)
{
    med_module_design tune = med_design_with_song_lengths(med_format_mmd3, {1000, 1500});
    tune.echo_type = 2;
    tune.echo_depth = 2;
    tune.echo_length = 120;
    tune.track_pans = true;
    tune.track_pan_values = {-16, 16, 0, 8};
    std::string path = write_module("cross.mmd3", tune);
    set_play_all(1);
    sim_session_install();
    ASSERT_EQ(play_file(path), 0);
    ASSERT_TRUE(wait_for_end_of_stream(20000));
    reference_options expected;
    expected.play_all = true;
    expected.echo_type = 2;
    expected.echo_depth = 2;
    expected.echo_length_ms = 120;
    std::vector<int16_t> reference = reference_render(path, expected);
    reference_options dry = expected;
    dry.echo_type = 0;
    ASSERT_FALSE(reference == reference_render(path, dry)) << "the echo changes nothing in this fixture";
    EXPECT_TRUE(sim_output_pcm() == reference);
}

// The decode thread is stuck in a write that outlasts stop_playback's wait: stop gives it up,
// leaves it its context and echo, and the next playback gets fresh ones. Once the write
// returns, the thread ends without touching the new playback and frees what it kept.
TEST_F(PlayStop, ThreadThatOutlivesTheStopWaitKeepsItsResourcesAndFreesThemItself)
{
    med_module_design tune = med_design_with_song_lengths(med_format_mmd2, {3000});
    tune.echo_type = 1;
    tune.echo_depth = 1;
    tune.echo_length = 100;
    std::string stuck_file = write_module("stuck.mmd2", tune);
    std::string next_file = write_module("next.med", med_design_with_song_lengths(med_format_mmd0, {500}));

    platform_limit_thread_waits(300);
    sim_session_install();
    sim_output_hold_next(ev_write);
    ASSERT_EQ(play_file(stuck_file), 0);
    ASSERT_TRUE(wait_until([] { return sim_output_call_is_held(); }, 5000));
    std::thread::id stuck_thread = sim_events_of(ev_can_write).back().thread;
    xmp_context stuck_context = playback.context;

    auto started = std::chrono::steady_clock::now();
    the_plugin.stop();
    auto took = std::chrono::steady_clock::now() - started;
    EXPECT_GE(took, std::chrono::milliseconds(300));
    EXPECT_LT(took, std::chrono::milliseconds(5000));
    EXPECT_EQ(playback.context, nullptr);
    EXPECT_EQ(playback.echo, nullptr);
    EXPECT_EQ(playback.thread, nullptr);
    EXPECT_FALSE(sim_output_is_open());
    EXPECT_EQ(platform_threads_running(), 1) << "the stuck thread's resources are its own now";

    ASSERT_EQ(play_file(next_file), 0);
    EXPECT_NE(playback.context, stuck_context);
    ASSERT_TRUE(wait_for_end_of_stream(10000)) << "the next file did not play";
    EXPECT_EQ(platform_threads_running(), 2);
    size_t before_release = sim_events().size();

    sim_output_release_held();
    ASSERT_TRUE(wait_until([] { return platform_threads_running() == 1; }, 5000)) << "the stuck thread never ended";
    auto events = sim_events();
    int stuck_calls = 0;
    for (size_t i = before_release; i < events.size(); i++) {
        if (events[i].thread != stuck_thread) continue;
        stuck_calls++;
        EXPECT_EQ(events[i].kind, ev_write) << "the given-up thread went on after its write";
    }
    EXPECT_LE(stuck_calls, 1);
    for (const sim_event& e : events) {
        if (e.kind == ev_post) {
            EXPECT_NE(e.thread, stuck_thread);
        }
    }
    EXPECT_EQ(posted(host_message_end_of_stream), 1);
    EXPECT_EQ(std::u16string(playback.path), to_u16(next_file));
    the_plugin.stop();
    EXPECT_EQ(platform_threads_running(), 0);
}

}  // namespace
