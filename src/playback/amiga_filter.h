// The Amiga 500's output filter, run over rendered audio. libxmp's own A500 options do not
// reach MED and OctaMED modules, so the plug-in filters the mix itself.
#pragma once
#include <stdint.h>

// Frames of the past the filter keeps: its steps look back at most eight frames, and the
// widest kernel starts from two registers' worth.
enum { amiga_filter_memory_frames = 32 };

// The filter's memory, carried from block to block: the last two frames of the input and the
// last frames of each of the three sums the filter is built from, interleaved left and right,
// oldest first.
struct amiga_filter_state {
    int16_t input[4];
    int16_t sums[3][2 * amiga_filter_memory_frames];
};

// Ways of running the same arithmetic; every one gives the same samples.
enum amiga_filter_kernel {
    amiga_filter_plain,   // one sample at a time, on any processor
    amiga_filter_avx2,    // sixteen samples at a time
    amiga_filter_avx512,  // thirty-two
};

// Silences the memory: after a reposition the audio before it is no longer what came last.
void amiga_filter_reset(amiga_filter_state* state);
// Filters interleaved stereo frames in place with the fastest kernel this processor runs;
// does nothing for a null state or buffer.
void amiga_filter_process(amiga_filter_state* state, int16_t* frames, int32_t count);
// The same with a chosen kernel; one this processor cannot run falls back to the plain one.
void amiga_filter_process_with(amiga_filter_kernel kernel, amiga_filter_state* state, int16_t* frames, int32_t count);
// Whether this build and processor can run a kernel; the plain one always can.
bool amiga_filter_kernel_runs(amiga_filter_kernel kernel);
