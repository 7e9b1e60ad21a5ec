// OctaMED's mixing echo. The delay line keeps what was output, so each repetition is the
// previous one times the gain; integer arithmetic only, nothing allocated per block.
#include "playback/echo_mixer.h"

#include <stdlib.h>
#include <string.h>

enum {
    echo_default_depth = 4,
    echo_default_length_ms = 200,
    echo_longest_length_ms = 4000,
    echo_default_rate = 44100,
};

void echo_create(echo_state** out, int32_t type, int32_t depth, int32_t length_ms, int32_t rate)
{
    if (!out) return;
    *out = nullptr;
    if (type != 1 && type != 2) return;
    if (depth < 1 || depth > 6) depth = echo_default_depth;
    if (length_ms <= 0) length_ms = echo_default_length_ms;
    if (length_ms > echo_longest_length_ms) length_ms = echo_longest_length_ms;
    if (rate <= 0) rate = echo_default_rate;
    // 64-bit product: a rate above 536870 would overflow 32 bits; the result itself fits.
    int64_t frames = (int64_t)length_ms * rate / 1000;
    if (frames < 1) frames = 1;
    if (frames > INT32_MAX / 4) return;

    echo_state* state = (echo_state*)calloc(1, sizeof(echo_state));
    if (!state) return;
    state->ring = (int16_t*)calloc((size_t)frames, 2 * sizeof(int16_t));
    if (!state->ring) {
        free(state);
        return;
    }
    state->type = type;
    state->length = (int32_t)frames;
    state->position = 0;
    state->gain = 32768 >> depth;
    *out = state;
}

static inline int32_t saturate16(int32_t v)
{
    if (v > 32767) return 32767;
    if (v < -32768) return -32768;
    return v;
}

// One stretch of frames that does not wrap around the end of the delay line. Left and right
// feedback come from the delayed frame's own sides (normal) or swapped (cross).
template <int cross>
static void echo_run(int16_t* __restrict audio, int16_t* __restrict delayed, int32_t count, int32_t gain)
{
    for (int32_t i = 0; i < count; i++) {
        int32_t feed_left = delayed[2 * i + cross];
        int32_t feed_right = delayed[2 * i + 1 - cross];
        // Right shift of a negative product is arithmetic on every compiler we build with
        // (and defined so from C++20): odd negatives round toward minus infinity.
        int32_t left = saturate16(audio[2 * i] + ((feed_left * gain) >> 15));
        int32_t right = saturate16(audio[2 * i + 1] + ((feed_right * gain) >> 15));
        delayed[2 * i] = audio[2 * i] = (int16_t)left;
        delayed[2 * i + 1] = audio[2 * i + 1] = (int16_t)right;
    }
}

void echo_process(echo_state* state, int16_t* frames, int32_t count)
{
    if (!state || state->type == 0 || !state->ring || !frames || count <= 0) return;
    const int cross = state->type == 2;
    int32_t position = state->position;
    while (count > 0) {
        int32_t run = state->length - position;
        if (run > count) run = count;
        int16_t* delayed = state->ring + 2 * position;
        if (cross) echo_run<1>(frames, delayed, run, state->gain);
        else echo_run<0>(frames, delayed, run, state->gain);
        frames += 2 * run;
        count -= run;
        position += run;
        if (position == state->length) position = 0;
    }
    state->position = position;
}

void echo_clear(echo_state* state)
{
    if (!state || !state->ring) return;
    memset(state->ring, 0, (size_t)state->length * 2 * sizeof(int16_t));
    state->position = 0;
}

void echo_destroy(echo_state** state)
{
    if (!state || !*state) return;
    free((*state)->ring);
    free(*state);
    *state = nullptr;
}
