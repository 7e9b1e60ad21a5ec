// What is read straight from a MED/OctaMED file without libxmp: the claim by magic and the
// mix settings of MMD2/MMD3 songs.
#pragma once
#include <stdint.h>
#include <stdio.h>
#include "base/plugin_record.h"

struct med_mix_info {
    int32_t echo_type;          // 0 none, 1 normal, 2 cross
    int32_t echo_depth;
    int32_t echo_length;        // ms
    int32_t stereo_separation;  // signed, -4..4 meaningful
    int32_t free_pan;           // 1 unless the flags word was read with its free-pan bit clear
    int32_t has_track_pans;
    int32_t mmd_version;        // 2, 3 or 0
};

int VQ_HOOK recognize_file(const char16_t* path);
int is_med_magic(const unsigned char bytes[4]);
int probe_med_mix(const char16_t* path, med_mix_info* info);
// The probe over a stream open at its start, which the caller closes: 0, or -1 when the
// 52-byte header is not there. probe_med_mix is this over the file it opens.
int probe_med_mix_stream(FILE* file, med_mix_info* info);
uint32_t read_be32(const unsigned char bytes[4]);
