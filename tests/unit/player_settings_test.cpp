// The settings rules and how the settings reach a playing libxmp context.
#include <gtest/gtest.h>

#include <vector>
#include <xmp.h>

#include "settings/player_settings.h"
#include "support/med_writer.h"

namespace {

// Follows the settings from arbitrary integers through the clamp into the stored copy, and from a
// settings struct into a libxmp context. Each case pairs an input with the one result expected
// from both clamp_settings and the store. The context tests start the player first, because libxmp
// takes these parameters only while a module is playing.
struct ClampCase {
    player_settings in;
    player_settings out;
};

TEST(PlayerSettings, ClampAndSanitizeApplyTheSameRules)
{
    // Interpolation is held to 0 to 2 and separation to 0 to 100, while any nonzero switch becomes
    // 1: {9, 250, 7, 0} gives {2, 100, 1, 0}. In the last row -1 and INT32_MIN therefore count as
    // on.
    const ClampCase cases[] = {
        {{9, 250, 7, 0}, {2, 100, 1, 0}},
        {{-3, -1, 0, 5}, {0, 0, 0, 1}},
        {{1, 100, 0, 0}, {1, 100, 0, 0}},
        {{2, 0, 1, 1}, {2, 0, 1, 1}},
        {{INT32_MIN, INT32_MAX, -1, INT32_MIN}, {0, 100, 1, 1}},
    };
    for (const ClampCase& c : cases) {
        player_settings copy = c.in;
        clamp_settings(&copy);
        EXPECT_EQ(copy.interpolation, c.out.interpolation);
        EXPECT_EQ(copy.separation, c.out.separation);
        EXPECT_EQ(copy.amiga_filter, c.out.amiga_filter);
        EXPECT_EQ(copy.play_all, c.out.play_all);

        // What is stored is clamped by the same rule.
        store_current_settings(&c.in);
        player_settings now = copy_current_settings();
        EXPECT_EQ(now.interpolation, c.out.interpolation);
        EXPECT_EQ(now.separation, c.out.separation);
        EXPECT_EQ(now.amiga_filter, c.out.amiga_filter);
        EXPECT_EQ(now.play_all, c.out.play_all);
    }
    // The stored settings outlive the test, so the defaults are put back for whatever runs next.
    player_settings defaults = default_settings();
    store_current_settings(&defaults);
}

// A context with a written module loaded, and optionally its player started.
struct Context : ::testing::Test {
    xmp_context context = nullptr;
    void SetUp() override
    {
        med_module_design module;
        module.format = med_format_mmd1;
        std::vector<uint8_t> bytes = write_med_module(module);
        context = xmp_create_context();
        ASSERT_NE(context, nullptr);
        ASSERT_EQ(xmp_load_module_from_memory(context, bytes.data(), (long)bytes.size()), 0);
    }
    void TearDown() override
    {
        // GoogleTest calls TearDown even after a fatal failure in SetUp, when the context may
        // still be null.
        if (context) xmp_free_context(context);
    }
    void start() { ASSERT_EQ(xmp_start_player(context, 44100, 0), 0); }
};

TEST_F(Context, PlayingContextTakesEverySetting)
{
    start();
    player_settings s = {2, 70, 1, 0};
    apply_player_settings(context, &s);
    EXPECT_EQ(xmp_get_player(context, XMP_PLAYER_INTERP), XMP_INTERP_SPLINE);
    EXPECT_EQ(xmp_get_player(context, XMP_PLAYER_MIX), 70);
    EXPECT_EQ(xmp_get_player(context, XMP_PLAYER_DSP), XMP_DSP_LOWPASS);
    // The one filter setting drives two things in libxmp, the low-pass DSP and the A500 flag, and
    // both must follow it.
    EXPECT_NE(xmp_get_player(context, XMP_PLAYER_CFLAGS) & XMP_FLAGS_A500, 0);

    // The opposite values on the same context show that settings are also taken back, not only
    // switched on.
    s = {0, 0, 0, 1};
    apply_player_settings(context, &s);
    EXPECT_EQ(xmp_get_player(context, XMP_PLAYER_INTERP), XMP_INTERP_NEAREST);
    EXPECT_EQ(xmp_get_player(context, XMP_PLAYER_MIX), 0);
    EXPECT_EQ(xmp_get_player(context, XMP_PLAYER_DSP), 0);
    EXPECT_EQ(xmp_get_player(context, XMP_PLAYER_CFLAGS) & XMP_FLAGS_A500, 0);
}

TEST_F(Context, FilterOffClearsOnlyTheA500Bit)
{
    start();
    // Two unrelated flags stand for whatever else is set in the context; comparing the whole value
    // shows that only the A500 bit moves in either direction.
    const int others = XMP_FLAGS_VBLANK | XMP_FLAGS_FX9BUG;
    xmp_set_player(context, XMP_PLAYER_CFLAGS, others | XMP_FLAGS_A500);
    player_settings s = {1, 100, 0, 0};
    apply_player_settings(context, &s);
    EXPECT_EQ(xmp_get_player(context, XMP_PLAYER_CFLAGS), others);

    s.amiga_filter = 1;
    apply_player_settings(context, &s);
    EXPECT_EQ(xmp_get_player(context, XMP_PLAYER_CFLAGS), others | XMP_FLAGS_A500);
}

TEST_F(Context, OutOfRangeValuesAreClampedBeforeLibxmpSeesThem)
{
    start();
    // These values never went through the store, so applying them has to clamp them itself: 7
    // becomes 2, -25 becomes 0 and 3 becomes 1. libxmp accepts a mix from -100 to 100 and would
    // take -25 as it is.
    player_settings s = {7, -25, 3, 0};  // -25: a separation scaled by a file's negative setting
    apply_player_settings(context, &s);
    EXPECT_EQ(xmp_get_player(context, XMP_PLAYER_INTERP), XMP_INTERP_SPLINE);
    EXPECT_EQ(xmp_get_player(context, XMP_PLAYER_MIX), 0);
    EXPECT_EQ(xmp_get_player(context, XMP_PLAYER_DSP), XMP_DSP_LOWPASS);
}

TEST(PlayerSettings, NullArgumentsDoNothing)
{
    player_settings s = {1, 100, 0, 0};
    apply_player_settings(nullptr, &s);
    xmp_context context = xmp_create_context();
    apply_player_settings(context, nullptr);
    apply_player_settings(context, &s);  // no module at all
    // The state can be read without a module, and shows that the calls left the context as it was
    // created.
    EXPECT_EQ(xmp_get_player(context, XMP_PLAYER_STATE), XMP_STATE_UNLOADED);
    xmp_free_context(context);
}

}  // namespace
