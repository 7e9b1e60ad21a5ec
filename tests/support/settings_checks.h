// Test support: setting and checking the four current settings in one call. Header only, as
// it is made of test expectations that the test programs' own GoogleTest provides.
#pragma once
#include <gtest/gtest.h>

#include "settings/player_settings.h"

inline void set_current(player_settings settings) { store_current_settings(&settings); }
// One value changed, the others kept, handed back whole as the player's own callers do.
inline void set_one(int32_t player_settings::*field, int32_t value)
{
    player_settings s = copy_current_settings();
    s.*field = value;
    store_current_settings(&s);
}
inline void set_play_all(int32_t value) { set_one(&player_settings::play_all, value); }
inline void set_separation(int32_t value) { set_one(&player_settings::separation, value); }
inline void set_amiga_filter(int32_t value) { set_one(&player_settings::amiga_filter, value); }
inline void set_interpolation(int32_t value) { set_one(&player_settings::interpolation, value); }

// One expectation per field, so a failure names the field that differs.
inline void expect_current(player_settings expected)
{
    player_settings now = copy_current_settings();
    EXPECT_EQ(now.interpolation, expected.interpolation);
    EXPECT_EQ(now.separation, expected.separation);
    EXPECT_EQ(now.amiga_filter, expected.amiga_filter);
    EXPECT_EQ(now.play_all, expected.play_all);
}
