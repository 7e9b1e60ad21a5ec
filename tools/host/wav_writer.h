// A PCM WAV file written as audio arrives; the RIFF and data sizes are filled in at the end.
// The audio goes into a new temporary file beside the target, which takes the target's name
// only once the recording is kept: a file already at the target stays whole until then.
#pragma once
#include <stdint.h>
#include <stdio.h>

#include "host_os.h"

struct wav_writer {
    FILE* file;
    char16_t temporary[host_path_capacity];  // empty once renamed or removed
    char16_t target[host_path_capacity];
    int64_t data_bytes;
    int64_t limit_bytes;  // the data chunk takes no more than this
    int failed;           // a write went wrong; the file is not to be trusted
    char io_buffer[65536];  // the plug-in's blocks are small: fewer, larger writes
};

// Creates the temporary file beside path and reserves the 44-byte header; 0 on success. The
// limit starts at what the format can describe for 1-byte frames.
int wav_open(wav_writer* wav, const char16_t* path);
// The most audio, in whole frames, that a RIFF file can describe.
int64_t wav_format_limit(int frame_bytes);
// Lowers the limit (never above the format's), rounded down to whole frames.
void wav_set_limit(wav_writer* wav, int64_t bytes, int frame_bytes);
// Appends what fits under the limit; returns the bytes left out (0: all written).
int wav_append(wav_writer* wav, const uint8_t* bytes, int count);
// Writes the header for the format and the data written, closes; 0 on success.
int wav_finish(wav_writer* wav, int rate, int channels, int bits);
// Gives the finished file the target's name, replacing what was there; 0 on success. The
// temporary file is removed when that fails.
int wav_keep(wav_writer* wav);
// Closes and removes the temporary file; the target is left as it was. Safe to call twice.
void wav_discard(wav_writer* wav);
