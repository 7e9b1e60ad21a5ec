// The Amiga 500's output filter, run over rendered audio. libxmp's own A500 options do not
// reach MED and OctaMED modules, so the plug-in filters the mix itself.
#pragma once
#include <stdint.h>

// The filter's memory, carried from block to block: per channel (left, right) the last input
// sample and the last output in 16.16 fixed point.
struct amiga_filter_state {
    int32_t last_in[2];
    int64_t last_out[2];
};

// Silences the memory: after a reposition the audio before it is no longer what came last.
void amiga_filter_reset(amiga_filter_state* state);
// Filters `count` interleaved stereo frames in place; does nothing for a null state or buffer.
// The output does not depend on how a stream is split into calls.
void amiga_filter_process(amiga_filter_state* state, int16_t* frames, int32_t count);
