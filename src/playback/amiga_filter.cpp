#include "playback/amiga_filter.h"

#include <string.h>

// The A500's fixed first-order RC low-pass after Paula: R = 360 ohm, C = 0.1 uF, so
// fc = 1 / (2 pi R C) ~ 4421 Hz. Made digital at 44100 Hz by the bilinear transform with the
// corner kept in place: K = tan(pi fc / 44100) = 0.32579, y[n] = b (x[n] + x[n-1]) + a y[n-1]
// with b = K / (1 + K) = 0.24573 and a = (1 - K) / (1 + K) = 0.50854, held as 8052 and
// 16664 / 32768 (2b + a = 1 exactly, so a steady level passes unchanged). That gives about
// -0.05 dB at 500 Hz, -3 dB at 4421 Hz, -6.9 dB at 8 kHz and -9 dB at 10 kHz. Integer
// arithmetic keeps every build's output the same.
//
// Run one sample at a time, each output waits for the one before it. Unrolled four frames,
// y[n] = a^4 y[n-4] + b x[n] + b (1 + a) x[n-1] + a b (1 + a) x[n-2] + a^2 b (1 + a) x[n-3]
//        + a^3 b x[n-4]
// is the same filter, and four frames in a row no longer depend on each other. The weights
// below are those of 8052 and 16664 rounded to 1/32768; they are all positive and add up to
// exactly 32768, so a steady level still passes unchanged and no output leaves the range of
// its inputs. Each output is rounded to a whole sample and fed back as such (the error stays
// under a sample), which keeps every product within 32 bits.
enum {
    a4_q15 = 2192,  // a^4
    w0_q15 = 8052,  // b
    w1_q15 = 12147, // b (1 + a)
    w2_q15 = 6177,  // a b (1 + a)
    w3_q15 = 3141,  // a^2 b (1 + a)
    w4_q15 = 1059,  // a^3 b
};
static_assert(a4_q15 + w0_q15 + w1_q15 + w2_q15 + w3_q15 + w4_q15 == 32768, "the filter must pass a steady level");
static_assert(amiga_filter_lag == 4, "the weights are for a look-back of four frames");

// Frames filtered per pass through the work buffers.
enum { piece_frames = 256, history = 2 * amiga_filter_lag };

void amiga_filter_reset(amiga_filter_state* state)
{
    if (!state) return;
    memset(state, 0, sizeof *state);
}

// One piece: `in` and `out` start with the memory's frames, then `count` new ones.
static void filter_piece(const int16_t* in, int16_t* out, int32_t count)
{
    // out[i] depends on out[i - 8] only, so eight lanes run at once.
    for (int32_t i = history; i < history + 2 * count; i++) {
        int32_t sum = a4_q15 * out[i - 8] + w0_q15 * in[i] + w1_q15 * in[i - 2] + w2_q15 * in[i - 4] +
                      w3_q15 * in[i - 6] + w4_q15 * in[i - 8];
        out[i] = (int16_t)((sum + 16384) >> 15);
    }
}

void amiga_filter_process(amiga_filter_state* state, int16_t* frames, int32_t count)
{
    if (!state || !frames) return;
    int16_t in[history + 2 * piece_frames], out[history + 2 * piece_frames];
    for (int32_t at = 0; at < count; at += piece_frames) {
        int32_t n = count - at < piece_frames ? count - at : piece_frames;
        memcpy(in, state->last_in, sizeof state->last_in);
        memcpy(out, state->last_out, sizeof state->last_out);
        memcpy(in + history, frames + 2 * at, (size_t)n * 4);
        filter_piece(in, out, n);
        memcpy(frames + 2 * at, out + history, (size_t)n * 4);
        // The newest frames, which may reach back into the memory for a short piece.
        memcpy(state->last_in, in + 2 * n, sizeof state->last_in);
        memcpy(state->last_out, out + 2 * n, sizeof state->last_out);
    }
}
