// The decode thread: renders 576-frame blocks, runs the echo and the player's DSP and
// visualisation, writes to the output, serves seek/song/settings requests until stopped,
// also while the output drains the end and after it.
#pragma once
#include <stdint.h>

enum {
    decode_block_frames = 576,
    decode_block_bytes = 2304,
    decode_room_needed = 4608,
    decode_max_frames_after_dsp = 1152,
    decode_max_write = 8192,
};

// The thread's entry: argument is the decode_session it works on (decode_session_create).
int decode_thread(void* session);
