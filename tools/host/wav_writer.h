// A PCM WAV file written as audio arrives; the RIFF and data sizes are filled in at the end.
#pragma once
#include <stdint.h>
#include <stdio.h>

struct wav_writer {
    FILE* file;
    int64_t data_bytes;
    int failed;  // a write went wrong; the file is not to be trusted
};

// Opens the file and reserves the 44-byte header; 0 on success.
int wav_open(wav_writer* wav, const char16_t* path);
void wav_append(wav_writer* wav, const uint8_t* bytes, int count);
// Writes the header for the format and the data written, closes; 0 on success.
int wav_finish(wav_writer* wav, int rate, int channels, int bits);
// Largest data chunk a RIFF file can describe.
enum : uint32_t { wav_max_data_bytes = 0xFFFFFFFFu - 36u };
