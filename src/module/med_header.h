// What is read straight from a MED/OctaMED file without libxmp: the claim by magic and the
// mix settings of MMD2/MMD3 songs.
#pragma once
#include "module/load_result.h"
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
// Whether the first four bytes of a file are one of the MED or OctaMED magics.
bool is_med_magic(const unsigned char bytes[4]);
// The mix settings of the file at path (the defaults whatever the result): load_ok, load_not_opened
// when it does not open, load_not_med when its 52-byte header is not there.
load_result probe_med_mix(const char16_t* path, med_mix_info* info);
// The probe over a stream open at its start, which the caller closes; probe_med_mix is this
// over the file it opens.
load_result probe_med_mix_stream(FILE* file, med_mix_info* info);
uint32_t read_be32(const unsigned char bytes[4]);
