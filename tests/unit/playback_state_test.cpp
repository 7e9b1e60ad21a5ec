// The playback_state's idle values and its reset. This program touches nothing else first,
// so the values at load are what the library starts with.
#include <gtest/gtest.h>

#include <string.h>

#include "host/plugin_record.h"
#include "playback/playback_state.h"

namespace {

// Checks the idle values of the shared playback state twice: as loaded, and after
// reset_playback_state has run on a state filled with other values. An idle request is -1 because
// 0 is a valid time and song number. Volume, pan and the settings flag are left out of the common
// check since a reset keeps them. The load test has to run first, as the reset test changes what
// it looks at.
void expect_idle_fields(void)
{
    EXPECT_EQ(playback.context, nullptr);
    EXPECT_EQ(playback.thread, nullptr);
    EXPECT_EQ(playback.output, nullptr);
    EXPECT_EQ(playback.stop_flag.load(), 0);
    EXPECT_EQ(playback.pause_flag.load(), 0);
    EXPECT_EQ(playback.seek_request.load(), -1);
    EXPECT_EQ(playback.song_request.load(), -1);
    EXPECT_EQ(playback.path[0], 0);
    EXPECT_EQ(playback.current_song.load(), 0);
    EXPECT_EQ(playback.length_ms.load(), 0);
    EXPECT_EQ(playback.echo, nullptr);
    EXPECT_EQ(playback.session, nullptr);
    const unsigned char* bytes = (const unsigned char*)&playback.summary;
    for (size_t i = 0; i < sizeof playback.summary; i++) ASSERT_EQ(bytes[i], 0) << "summary byte " << i;
}

TEST(PlaybackState, AtLoadEverythingIsIdle)
{
    expect_idle_fields();
    EXPECT_EQ(playback.settings_changed.load(), 0);
    EXPECT_EQ(playback.volume, 255);
    EXPECT_EQ(playback.pan, 0);
    // The length field is 0 when idle, yet the hook answers -1000.
    EXPECT_EQ(the_plugin.length(), -1000);
    EXPECT_EQ(the_plugin.is_paused(), 0);
    EXPECT_EQ(the_plugin.output_time(), 0);
}

TEST(PlaybackState, ResetKeepsVolumePanAndPendingSettings)
{
    // Made-up addresses: the reset may only forget these pointers, as following or freeing them
    // would crash.
    playback.context = (xmp_context)0x10;
    playback.output = (output_module*)0x20;
    playback.stop_flag.exchange(1);
    playback.pause_flag.exchange(1);
    playback.seek_request.exchange(500);
    playback.song_request.exchange(2);
    playback.settings_changed.exchange(1);
    playback.summary.song_count = 3;
    playback.summary.type[0] = 'M';
    playback.path[0] = u'x';
    playback.current_song.store(2);
    playback.length_ms.store(9000);
    playback.volume = 40;
    playback.pan = -9;
    reset_playback_state();
    expect_idle_fields();
    EXPECT_EQ(playback.settings_changed.load(), 1);
    EXPECT_EQ(playback.volume, 40);
    EXPECT_EQ(playback.pan, -9);
    // The reset kept this flag, so the test takes back the one it raised.
    playback.settings_changed.exchange(0);
}

}  // namespace
