#include "playback/amiga_filter.h"

// The A500's fixed first-order RC low-pass after Paula: R = 360 ohm, C = 0.1 uF, so
// fc = 1 / (2 pi R C) ~ 4421 Hz. Made digital at 44100 Hz by the bilinear transform with the
// corner kept in place: K = tan(pi fc / 44100) = 0.32578, y[n] = b (x[n] + x[n-1]) + a y[n-1]
// with b = K / (1 + K) = 0.24573 and a = (1 - K) / (1 + K) = 0.50854. That gives about
// -0.05 dB at 500 Hz, -3 dB at 4421 Hz, -6.9 dB at 8 kHz and -9 dB at 10 kHz.
//
// The recursion is run as written, in integers so that every build gives the same samples:
// a and b in 1/2^30ths (a taken as 2^30 - 2b, so that a steady level passes unchanged) and
// the output kept to 1/65536th of a sample. Both roundings together come to a small fraction
// of a sample, so each output is the exact filter's rounded to a whole sample.
static const int64_t b_q30 = 263849817, a_q30 = 546042190;
static_assert(2 * b_q30 + a_q30 == (int64_t)1 << 30, "unity gain at DC");

void amiga_filter_reset(amiga_filter_state* state)
{
    if (!state) return;
    for (int c = 0; c < 2; c++) {
        state->last_in[c] = 0;
        state->last_out[c] = 0;
    }
}

// One channel's next output in 16.16. Before the shift it is at most 2^32 b_q30 + 2^31 a_q30 = 2^61
// (and a rounding more), so 64 bits hold it.
static inline int64_t next_output(int64_t x, int64_t last_x, int64_t last_y)
{
    return (b_q30 * ((x + last_x) * 65536) + a_q30 * last_y + ((int64_t)1 << 29)) >> 30;
}

static inline int16_t whole_sample(int64_t y)
{
    int64_t s = (y + 32768) >> 16;
    return (int16_t)(s > 32767 ? 32767 : s < -32768 ? -32768 : s);
}

void amiga_filter_process(amiga_filter_state* state, int16_t* frames, int32_t count)
{
    if (!state || !frames) return;
    // The memory lives in locals for the block; the two channels' chains run side by side.
    int64_t left_in = state->last_in[0], right_in = state->last_in[1];
    int64_t left = state->last_out[0], right = state->last_out[1];
    for (int32_t i = 0; i < count; i++) {
        int64_t l = frames[2 * i], r = frames[2 * i + 1];
        left = next_output(l, left_in, left);
        right = next_output(r, right_in, right);
        left_in = l;
        right_in = r;
        frames[2 * i] = whole_sample(left);
        frames[2 * i + 1] = whole_sample(right);
    }
    state->last_in[0] = (int32_t)left_in;
    state->last_in[1] = (int32_t)right_in;
    state->last_out[0] = left;
    state->last_out[1] = right;
}
