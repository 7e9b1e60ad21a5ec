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

static int16_t step(amiga_filter_state* state, int c, int16_t input)
{
    int64_t sum = (int64_t)b_q15 * (((int64_t)input + state->last_in[c]) * 65536) + (int64_t)a_q15 * state->last_out[c];
    int64_t out = sum >> 15;
    // Every coefficient is positive, so the output stays within its inputs' range; the clamp
    // only guards the rounding at the very edge.
    if (out > 32767 * 65536) out = 32767 * 65536;
    if (out < -32768 * 65536LL) out = -32768 * 65536LL;
    state->last_in[c] = input;
    state->last_out[c] = (int32_t)out;
    int64_t rounded = (out + 32768) >> 16;
    if (rounded > 32767) rounded = 32767;
    return (int16_t)rounded;
}

void amiga_filter_process(amiga_filter_state* state, int16_t* frames, int32_t count)
{
    if (!state || !frames) return;
    for (int32_t i = 0; i < count; i++) {
        frames[2 * i] = step(state, 0, frames[2 * i]);
        frames[2 * i + 1] = step(state, 1, frames[2 * i + 1]);
    }
}
