// The Amiga 500's output filter, run over rendered audio. libxmp's own A500 options do not
// reach MED and OctaMED modules, so the plug-in filters the mix itself.
#pragma once
#include <stdint.h>

// Frames the filter's recursion looks back: each output comes from the output this many frames
// earlier, so that many outputs are worked out side by side.
enum { amiga_filter_lag = 4 };

// The filter's memory, carried from block to block: the last inputs and outputs, interleaved
// left and right, oldest first.
struct amiga_filter_state {
    int16_t last_in[2 * amiga_filter_lag];
    int16_t last_out[2 * amiga_filter_lag];
};

// Silences the memory: after a reposition the audio before it is no longer what came last.
void amiga_filter_reset(amiga_filter_state* state);
// Filters interleaved stereo frames in place; does nothing for a null state or buffer.
void amiga_filter_process(amiga_filter_state* state, int16_t* frames, int32_t count);
