// OctaMED's mixing echo: one feedback delay line shared by both channels, Q15 gain.
#pragma once
#include <stdint.h>

struct echo_state {
    int32_t type;      // 1 normal, 2 cross
    int32_t length;    // frames, >= 1
    int32_t position;  // 0 <= position < length
    int32_t gain;      // Q15
    int16_t* ring;     // length stereo frames
};

void echo_create(echo_state** out, int32_t type, int32_t depth, int32_t length_ms, int32_t rate);
void echo_process(echo_state* state, int16_t* frames, int32_t count);
void echo_clear(echo_state* state);
void echo_destroy(echo_state** state);
