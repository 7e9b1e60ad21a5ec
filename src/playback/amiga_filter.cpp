#include "playback/amiga_filter.h"

// The A500's fixed first-order RC low-pass after Paula: R = 360 ohm, C = 0.1 uF, so
// fc = 1 / (2 pi R C) ~ 4421 Hz. Made digital at 44100 Hz by the bilinear transform with the
// corner kept in place: K = tan(pi fc / 44100) = 0.32579, y[n] = b (x[n] + x[n-1]) + a y[n-1]
// with b = K / (1 + K) = 0.24573 and a = (1 - K) / (1 + K) = 0.50854, held as 8052 and
// 16664 / 32768 (2b + a = 1 exactly, so a steady level passes unchanged). That gives about
// -0.05 dB at 500 Hz, -3 dB at 4421 Hz, -6.9 dB at 8 kHz and -9 dB at 10 kHz. Integer
// arithmetic keeps every build's output the same.
enum { b_q15 = 8052, a_q15 = 16664 };

void amiga_filter_reset(amiga_filter_state* state)
{
    if (!state) return;
    for (int c = 0; c < 2; c++) {
        state->last_in[c] = 0;
        state->last_out[c] = 0;
    }
}

void amiga_filter_process(amiga_filter_state* state, int16_t* frames, int32_t count)
{
    if (!state || !frames) return;
    // The memory lives in locals for the block; the two channels' chains run side by side.
    int64_t left_in = state->last_in[0], right_in = state->last_in[1];
    int64_t left = state->last_out[0], right = state->last_out[1];
    for (int32_t i = 0; i < count; i++) {
        int64_t l = frames[2 * i], r = frames[2 * i + 1];
        // Every coefficient is positive and 2b + a = 1, so the outputs stay within their
        // inputs' range; only rounding at the very top needs the limit.
        left = (b_q15 * ((l + left_in) * 65536) + a_q15 * left) >> 15;
        right = (b_q15 * ((r + right_in) * 65536) + a_q15 * right) >> 15;
        left_in = l;
        right_in = r;
        int64_t lo = (left + 32768) >> 16, ro = (right + 32768) >> 16;
        frames[2 * i] = (int16_t)(lo > 32767 ? 32767 : lo);
        frames[2 * i + 1] = (int16_t)(ro > 32767 ? 32767 : ro);
    }
    state->last_in[0] = (int32_t)left_in;
    state->last_in[1] = (int32_t)right_in;
    state->last_out[0] = (int32_t)left;
    state->last_out[1] = (int32_t)right;
}
