// The quit hook while a file plays: playback is over and the output closed, and the library
// can be started again afterwards.
#include <gtest/gtest.h>

#include "base/plugin_record.h"
#include "playback/playback_state.h"
#include "support/med_writer.h"
#include "support/plugin_driver.h"
#include "support/scratch_folder.h"
#include "support/sim_session.h"
#include "support/sim_session.h"
#include "plugin/plugin_entry.h"

namespace {

TEST(QuitHook, StopsThePlayingFileAndCanBeFollowedByANewStart)
{
    scratch_folder scratch;
    ASSERT_FALSE(scratch.path.empty());
    std::string path = scratch.file("two.mmd1");
    ASSERT_TRUE(write_med_file(path, med_design_with_song_lengths(med_format_mmd1, {30000, 30000})));
    sim_output_options manual;
    manual.clock = sim_clock_manual;
    manual.keep_pcm = false;
    sim_session_install(sim_session_options(), manual);
    the_plugin.init();
    ASSERT_EQ(play_file(path), 0);
    ASSERT_TRUE(wait_for_idle_pass());
    the_plugin.quit();
    EXPECT_EQ(playback.thread, nullptr);
    EXPECT_EQ(playback.context, nullptr);
    EXPECT_FALSE(sim_output_is_open());
    EXPECT_EQ(sim_events_count(ev_close), 1);
    // Quit again, and quit without init, find nothing to stop or delete.
    the_plugin.quit();
    EXPECT_EQ(sim_events_count(ev_close), 1);
    the_plugin.init();
    EXPECT_EQ(play_file(path), 0);
    EXPECT_NE(playback.thread, nullptr);
    the_plugin.quit();
    EXPECT_EQ(playback.thread, nullptr);
    sim_session_uninstall();
}

}  // namespace
