// A test fixture for playback through the_plugin: a fresh folder for
// modules, the test host installed per test, and the current settings restored afterwards.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "settings/player_settings.h"
#include "support/med_writer.h"
#include "support/plugin_driver.h"
#include "support/reference_render.h"
#include "support/test_folder.h"
#include "support/sim_session.h"
#include "platform/thread_seam.h"
#include "playback/play_stop.h"
#include "plugin/plugin_entry.h"
#include "support/settings_checks.h"

class PlaybackFixture : public ::testing::Test {
protected:
    std::string folder;  // a fresh temporary folder for this test
    player_settings saved_settings{};

    void SetUp() override;
    void TearDown() override;

    std::string file(const std::string& name) const { return folder + "/" + name; }
    // Writes the module into the test's folder and returns its path.
    std::string write_module(const std::string& name, const med_module_design& tune);
    // Three songs of 1000, 2000 and 3000 ms.
    std::string three_songs(med_format format = med_format_mmd1);
    // A module that libxmp loads with a length of 0: its one song has no orders.
    std::string no_orders();
    // Songs of the given lengths, each one block long (so libxmp can seek only to a song's
    // start), with a new note on every 100-ms row so that every moment sounds different.
    med_module_design one_block_songs(med_format format, const std::vector<int>& lengths_ms);
    // Plays with the output reporting no room, so the decode thread waits at the top of its
    // loop; returns once it has done so.
    void play_waiting(const std::string& path, const sim_session_options& host = sim_session_options(),
                      const sim_output_options& output = sim_output_options());
    // Lets the output take audio again and waits until it holds `frames` frames past `from`;
    // returns those samples.
    std::vector<int16_t> audio_after(int64_t from, int64_t frames);
    // Plays into an output of eight blocks that plays nothing until told: the thread writes
    // seven blocks and waits for room. Returns the frames written by then.
    int64_t play_seven_blocks(const std::string& path);
    // Lets that output play until `frames` more frames past `from` are written; returns them.
    std::vector<int16_t> play_on(int64_t from, int64_t frames);
};


inline void PlaybackFixture::SetUp()
{
    folder = writer_path(make_test_folder("playback"));
    ASSERT_FALSE(folder.empty()) << "no temporary folder";
    saved_settings = copy_current_settings();
}

inline void PlaybackFixture::TearDown()
{
    sim_session_uninstall();
    store_current_settings(&saved_settings);
    platform_limit_thread_waits(0);
    if (!folder.empty()) remove_test_folder(std::filesystem::path(folder));
}

inline std::string PlaybackFixture::write_module(const std::string& name, const med_module_design& tune)
{
    std::string path = file(name);
    EXPECT_TRUE(write_med_file(path, tune)) << path;
    return path;
}

inline std::string PlaybackFixture::three_songs(med_format format)
{
    med_module_design tune = med_design_with_song_lengths(format, {1000, 2000, 3000});
    EXPECT_EQ(tune.song_rows.size(), 3u);
    return write_module("three_songs.med", tune);
}

inline std::string PlaybackFixture::no_orders()
{
    std::vector<uint8_t> bytes = write_med_module(med_design_with_song_lengths(med_format_mmd1, {1000}));
    med_layout layout = med_module_layout(bytes);
    EXPECT_GT(layout.song_offset, 0u);
    bytes[layout.song_offset + 506] = 0;  // the song's order count
    bytes[layout.song_offset + 507] = 0;
    std::string path = file("no_orders.mmd1");
    EXPECT_TRUE(write_bytes_file(path, bytes));
    return path;
}

inline med_module_design PlaybackFixture::one_block_songs(med_format format, const std::vector<int>& lengths_ms)
{
    med_module_design tune = med_design_with_song_lengths(format, lengths_ms);
    EXPECT_EQ(tune.song_rows.size(), lengths_ms.size());
    int longest = 0;
    for (int rows : tune.song_rows) longest = rows > longest ? rows : longest;
    tune.rows_per_block = longest;
    for (size_t song = 0; song < tune.song_rows.size(); song++) {
        std::vector<med_cell> cells((size_t)tune.song_rows[song] * tune.channels);
        for (int row = 0; row < tune.song_rows[song]; row++) {
            cells[(size_t)row * tune.channels].note = med_note(format, 60 + (int)song * 3 + row % 12);
            cells[(size_t)row * tune.channels].instrument = 1;
        }
        tune.song_notes.push_back(cells);
    }
    return tune;
}

inline void PlaybackFixture::play_waiting(const std::string& path, const sim_session_options& host,
                                   const sim_output_options& output)
{
    sim_session_install(host, output);
    sim_output_set_room(0);
    ASSERT_EQ(play_file(path), 0);
    ASSERT_TRUE(wait_for_idle_pass());
}

inline std::vector<int16_t> PlaybackFixture::audio_after(int64_t from, int64_t frames)
{
    sim_output_set_room(-1);
    EXPECT_TRUE(wait_until([&] { return sim_output_frames_written() >= from + frames; }, 10000))
        << "the output got no audio";
    std::vector<int16_t> pcm = sim_output_pcm();
    if ((int64_t)pcm.size() < (from + frames) * 2) return {};
    return std::vector<int16_t>(pcm.begin() + from * 2, pcm.begin() + (from + frames) * 2);
}

inline int64_t PlaybackFixture::play_seven_blocks(const std::string& path)
{
    sim_output_options manual;
    manual.clock = sim_clock_manual;
    manual.capacity = 576 * 4 * 8;
    sim_session_install(sim_session_options(), manual);
    EXPECT_EQ(play_file(path), 0);
    EXPECT_TRUE(wait_until([] { return sim_output_frames_written() >= 576 * 7; }, 10000));
    EXPECT_TRUE(wait_for_idle_pass());
    return sim_output_frames_written();
}

inline std::vector<int16_t> PlaybackFixture::play_on(int64_t from, int64_t frames)
{
    EXPECT_TRUE(wait_until(
        [&] {
            sim_output_play(-1);
            return sim_output_frames_written() >= from + frames;
        },
        10000))
        << "the output got no audio";
    std::vector<int16_t> pcm = sim_output_pcm();
    if ((int64_t)pcm.size() < (from + frames) * 2) return {};
    return std::vector<int16_t>(pcm.begin() + from * 2, pcm.begin() + (from + frames) * 2);
}

inline int last_event(const std::vector<sim_event>& events, sim_event_kind kind)
{
    for (int i = (int)events.size() - 1; i >= 0; i--)
        if (events[(size_t)i].kind == kind) return i;
    return -1;
}
