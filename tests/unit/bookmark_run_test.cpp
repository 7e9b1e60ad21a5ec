// The player's bookmark mode ("winamp.exe /BOOKMARK file", main.cpp): the plug-in is started and
// quit again before the player's visualisation exists, whose end would then hang the player for
// good on a critical section never made. The simulated player fails loudly instead. Each
// process starts the plug-in once, so this program does nothing else.
#include <gtest/gtest.h>

#include "base/plugin_record.h"
#include "sim_events.h"
#include "sim_hooks.h"
#include "sim_player.h"
#include "plugin/plugin_entry.h"

TEST(BookmarkRun, QuitWithNothingPlayedCallsNothingOfThePlayer)
{
    sim_hooks_reset();
    sim_events_enable(true);
    sim_events_clear();
    sim_player player;
    sim_player_adopt(&player, &the_plugin, nullptr);
    char error[256] = "";
    ASSERT_EQ(sim_player_bookmark_run(&player, nullptr, error, (int)sizeof error), 0) << error;
    EXPECT_EQ(sim_events().size(), 0u) << "quit called the host's hooks or output";
}
