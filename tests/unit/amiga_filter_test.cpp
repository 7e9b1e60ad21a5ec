// The Amiga 500 output filter: its response on pure tones, its memory across blocks, and what
// it does to playback when the setting is on, off or switched while playing.
#include <gtest/gtest.h>

#include <math.h>

#include <algorithm>

#include "playback/amiga_filter.h"
#include "playback/now_playing.h"
#include "playback/playback_state.h"
#include "playback_fixture.h"
#include "plugin/plugin_entry.h"
#include "support/settings_checks.h"

namespace {

const double pi = 3.14159265358979323846;

// Two seconds of a sine on both channels at the given level.
std::vector<int16_t> sine(double hz, double amplitude, int frames = 88200)
{
    std::vector<int16_t> pcm((size_t)frames * 2);
    for (int i = 0; i < frames; i++) {
        int16_t v = (int16_t)lround(amplitude * sin(2 * pi * hz * i / 44100.0));
        pcm[2 * (size_t)i] = v;
        pcm[2 * (size_t)i + 1] = v;
    }
    return pcm;
}

// Root mean square of one channel, leaving out the first tenth of a second (the filter settles).
double rms(const std::vector<int16_t>& pcm, int channel)
{
    double sum = 0;
    size_t n = 0;
    for (size_t i = 4410 * 2 + (size_t)channel; i < pcm.size(); i += 2, n++) sum += (double)pcm[i] * pcm[i];
    return n ? sqrt(sum / (double)n) : 0;
}

// Filtered block by block.
std::vector<int16_t> filtered_in_blocks(std::vector<int16_t> pcm, int32_t block_frames)
{
    amiga_filter_state state;
    amiga_filter_reset(&state);
    int32_t frames = (int32_t)(pcm.size() / 2);
    for (int32_t at = 0; at < frames; at += block_frames) {
        int32_t n = frames - at < block_frames ? frames - at : block_frames;
        amiga_filter_process(&state, pcm.data() + 2 * (size_t)at, n);
    }
    return pcm;
}

// Noise over the whole range, and full-scale square waves where a clamp or a wrap would show.
std::vector<int16_t> hard_input(int frames)
{
    std::vector<int16_t> pcm((size_t)frames * 2);
    uint32_t seed = 12345;
    for (auto& v : pcm) {
        seed = seed * 1664525u + 1013904223u;
        v = (int16_t)(seed >> 16);
    }
    for (size_t i = 0; i < 800 && i < pcm.size(); i++) pcm[i] = (i / 40) % 2 ? 32767 : -32768;
    for (size_t i = 2000; i < 2600 && i < pcm.size(); i++) pcm[i] = (i / 6) % 2 ? 32767 : -32768;
    return pcm;
}

TEST(AmigaFilter, IsFlatAt500HzAndFallsAbove4400Hz)
{
    struct {
        double hz, least_db, most_db;
    } cases[] = {
        {100, -0.1, 0.1},   {500, -1.0, 0.0},  {4421, -4.0, -2.0},  // about -3 dB at the corner
        {8000, -8.0, -6.0}, {10000, -99, -6.0}, {15000, -99, -12.0},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(std::to_string((int)c.hz) + " Hz");
        std::vector<int16_t> in = sine(c.hz, 20000);
        std::vector<int16_t> out = filtered_in_blocks(in, 576);
        for (int channel = 0; channel < 2; channel++) {
            double db = 20 * log10(rms(out, channel) / rms(in, channel));
            EXPECT_GE(db, c.least_db);
            EXPECT_LE(db, c.most_db);
        }
    }
}

// Blocks of any length, one frame, odd ones, the decode block, give the samples of the whole
// input filtered at once.
TEST(AmigaFilter, EverySplitGivesTheSameSamples)
{
    std::vector<int16_t> in = hard_input(5000);
    std::vector<int16_t> whole = filtered_in_blocks(in, 5000);
    EXPECT_FALSE(whole == in);
    for (int32_t frames : {576, 1, 2, 3, 7, 64, 257, 333, 1000, 4999}) {
        SCOPED_TRACE(frames);
        std::vector<int16_t> got = filtered_in_blocks(in, frames);
        ASSERT_TRUE(got == whole) << "first difference at sample "
                                  << std::mismatch(got.begin(), got.end(), whole.begin()).first - got.begin();
    }
}

// A constant full-scale input settles at full scale with its own sign, at either end: the
// rounding at the top is clamped, not wrapped.
TEST(AmigaFilter, FullScaleNeverWrapsAround)
{
    for (int16_t level : {(int16_t)32767, (int16_t)-32768}) {
        SCOPED_TRACE(level);
        std::vector<int16_t> in(2 * 2000, level);
        std::vector<int16_t> out = filtered_in_blocks(in, 576);
        for (size_t i = 2 * 40; i < out.size(); i++) {
            ASSERT_GE(level > 0 ? out[i] : -out[i], 32760) << "sample " << i;
            ASSERT_EQ(out[i], level) << "a steady level passes unchanged; sample " << i;
        }
    }
}

// The filter is y[n] = b (x[n] + x[n-1]) + a y[n-1] with the A500's own a and b, worked out
// here from R and C: against that recursion in floating point each output is off by no more
// than its rounding to a whole sample, on a sine, noise over the whole range and full-scale
// square waves.
TEST(AmigaFilter, FollowsTheFirstOrderRecursionToWithinASample)
{
    std::vector<int16_t> in = hard_input(20000);
    for (size_t i = 0; i < 2000; i++) in[2 * i] = (int16_t)lround(25000 * sin(2 * pi * 3000 * (double)i / 44100));
    std::vector<int16_t> out = filtered_in_blocks(in, 576);
    const double k = tan(pi * (1 / (2 * pi * 360 * 0.1e-6)) / 44100);
    const double a = (1 - k) / (1 + k), b = k / (1 + k);
    for (int channel = 0; channel < 2; channel++) {
        double last_in = 0, y = 0, worst = 0;
        for (size_t i = (size_t)channel; i < in.size(); i += 2) {
            y = b * (in[i] + last_in) + a * y;
            last_in = in[i];
            worst = std::max(worst, fabs(out[i] - y));
        }
        EXPECT_LE(worst, 1.0) << "channel " << channel;
    }
}

TEST(AmigaFilter, ChannelsAreFilteredApartAndResetForgetsThePast)
{
    amiga_filter_state state;
    amiga_filter_reset(&state);
    int16_t block[4 * 2] = {32767, 0, 32767, 0, 32767, 0, 32767, 0};
    amiga_filter_process(&state, block, 4);
    EXPECT_GT(block[0], 0);
    EXPECT_LT(block[0], 32767);  // a step rises, it does not jump
    EXPECT_GT(block[6], block[0]);
    for (int i = 0; i < 4; i++) EXPECT_EQ(block[2 * i + 1], 0) << "the right channel took the left's signal";

    int16_t silence[2] = {0, 0};
    amiga_filter_process(&state, silence, 1);
    EXPECT_GT(silence[0], 0) << "the memory of the step is gone";
    amiga_filter_reset(&state);
    silence[0] = 0;
    amiga_filter_process(&state, silence, 1);
    EXPECT_EQ(silence[0], 0);

    amiga_filter_process(nullptr, block, 4);  // nothing happens
    amiga_filter_process(&state, nullptr, 4);
    amiga_filter_reset(nullptr);
}

class AmigaFilterPlayback : public PlaybackFixture {
protected:
    // A module of pure tones: sines on two tracks, high and low.
    std::string pure_tones()
    {
        med_module_design tune = med_design_with_song_lengths(med_format_mmd1, {2000});
        med_instrument wave;
        wave.waveform = med_wave_sine;
        wave.cycle_length = 16;
        tune.instruments = {wave};
        tune.channels = 2;
        int rows = tune.song_rows[0];
        tune.song_notes.assign(1, std::vector<med_cell>((size_t)rows * 2));
        tune.song_notes[0][0] = {med_note(med_format_mmd1, 81), 1, 0, 0};
        tune.song_notes[0][1] = {med_note(med_format_mmd1, 57), 1, 0, 0};
        return write_module("tones.med", tune);
    }
};

TEST_F(AmigaFilterPlayback, OnAndOffAreLibxmpsRenderingWithAndWithoutTheFilter)
{
    std::string path = pure_tones();
    reference_options off;
    std::vector<int16_t> plain = reference_render(path, off);
    reference_options on;
    on.amiga_filter = 1;
    std::vector<int16_t> filtered = reference_render(path, on);
    ASSERT_GE(plain.size(), (size_t)2 * 44100 * 2);
    EXPECT_FALSE(plain == filtered) << "the filter changes nothing";

    for (int setting : {0, 1}) {
        SCOPED_TRACE(setting ? "on" : "off");
        set_amiga_filter(setting);
        sim_session_install();
        ASSERT_EQ(play_file(path), 0);
        ASSERT_TRUE(wait_for_end_of_stream(20000));
        EXPECT_TRUE(sim_output_pcm() == (setting ? filtered : plain));
        stop_playback();
    }
}

TEST_F(AmigaFilterPlayback, SwitchedWhilePlayingItActsFromTheNextBlock)
{
    std::string path = pure_tones();
    std::vector<int16_t> plain = reference_render_frames(path, reference_options(), 576 * 16);
    for (int from_setting : {0, 1}) {
        SCOPED_TRACE(from_setting ? "switched off" : "switched on");
        set_amiga_filter(from_setting);
        int64_t from = play_seven_blocks(path);
        ASSERT_EQ(from, 576 * 7);
        set_amiga_filter(!from_setting);
        playback_note_settings_changed();
        ASSERT_TRUE(wait_until([] { return playback.settings_changed.load() == 0; }, 5000));
        std::vector<int16_t> got = play_on(from, 576 * 16 - from);

        std::vector<int16_t> expected(plain.begin() + from * 2, plain.end());
        // Switched on, the filter starts from silence at the block where it was switched.
        if (!from_setting) expected = filtered_in_blocks(expected, 576);
        EXPECT_TRUE(got == expected);
        stop_playback();
    }
}

// After some blocks, a seek: the filter's memory of the audio before it is gone. libxmp's own
// state after a seek depends on what played before, so the same steps with the filter off give
// the audio that the filter, started afresh, must turn into the filtered output.
TEST_F(AmigaFilterPlayback, ARepositionStartsTheFilterAfresh)
{
    std::string path = pure_tones();
    std::vector<int16_t> after_seek[2];
    for (int setting : {0, 1}) {
        SCOPED_TRACE(setting ? "on" : "off");
        set_amiga_filter(setting);
        play_seven_blocks(path);
        the_plugin.set_output_time(700);
        ASSERT_TRUE(wait_for_flushes(1));
        after_seek[setting] = play_on(sim_events_of(ev_flush)[0].frames_written, 576 * 8);
        ASSERT_EQ(after_seek[setting].size(), (size_t)576 * 8 * 2);
        stop_playback();
    }
    EXPECT_TRUE(after_seek[1] == filtered_in_blocks(after_seek[0], 576));
}

}  // namespace
