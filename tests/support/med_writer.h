// Test support: writes MED and OctaMED modules that libxmp really loads and plays, and
// damaged variants of them. The project's tests build their fixtures with it.
#pragma once
#include <stdint.h>
#include <string>
#include <vector>

enum med_format {
    med_format_med2,  // "MED\x02" (MED 1.12): samples come from external files named by the instruments
    med_format_med3,  // "MED\x03" (MED 2.00)
    med_format_med4,  // "MED\x04" (MED 2.10)
    med_format_mmd0,
    med_format_mmd1,
    med_format_mmd2,
    med_format_mmd3,
};

// One entry of the expansion block's mix tag list (MMD2/MMD3).
struct med_mix_tag {
    uint32_t tag;
    uint32_t value;
};

struct med_module_spec {
    med_format format = med_format_mmd0;
    std::string name = "Writer Test";       // song name (MMD: expansion song name)
    std::string annotation;                 // comment text; empty means none
    int channels = 4;                       // tracks; MMD0 and the MED formats always use 4
    // Songs that libxmp reports as separate sequences: song i is songs_rows[i] rows of
    // one block each; every song but the last ends with a jump back to its own first order,
    // so the first song never reaches the orders of the later ones.
    std::vector<int> song_rows = {64};
    int tempo = 125;                        // BPM-style tempo of the song structure
    int ticks_per_row = 6;
    bool with_samples = true;               // a generated waveform instrument (square/sine)
    std::string instrument_name = "wave";   // MED2: the external file that holds the sample

    // MMD2/MMD3 song-structure mix fields.
    uint8_t echo_type = 0;
    uint8_t echo_depth = 0;
    uint16_t echo_length = 0;
    int8_t stereo_separation = 0;
    uint32_t song_flags = 0x02;             // flags word at song + 528; bit 1 is free pan
    bool track_pans = false;                // a track-pan table (non-zero position at song + 524)
    std::vector<int8_t> track_pan_values;   // its values (-16..16), one per channel; default 0
    // Expansion block mix tag list; written (with the two pointers to it) only if not empty.
    std::vector<med_mix_tag> mix_tags;
};

// Writes the module into memory.
std::vector<uint8_t> write_med_module(const med_module_spec& spec);
// Writes it into a file (UTF-8 path on Linux, the native narrow path elsewhere); true on success.
bool write_med_file(const std::string& path, const med_module_spec& spec);
// Raw bytes into a file, for hand-made and damaged fixtures.
bool write_bytes_file(const std::string& path, const std::vector<uint8_t>& bytes);

// Byte positions inside a written MMD module (for damage and probe tests).
struct med_layout {
    uint32_t song_offset;       // S, the song structure (header bytes 8..11)
    uint32_t expansion_offset;  // E, 0 when none (header bytes 32..35)
    uint32_t mix_tags_offset;   // P2, 0 when none
    uint32_t file_size;
};
med_layout med_module_layout(const std::vector<uint8_t>& module);

// Damaged variants.
std::vector<uint8_t> truncate_module(const std::vector<uint8_t>& module, size_t length);
// Sets the big-endian 32-bit word at offset (e.g. a pointer) to value.
std::vector<uint8_t> patch_be32(const std::vector<uint8_t>& module, size_t offset, uint32_t value);
