// Test support: writes MED and OctaMED modules that libxmp really loads and plays, and
// damaged variants of them. The project's tests build their fixtures with it.
//
// Songs. libxmp has no notion of MED's songs: it scans the order list and reports each part
// that the first part never reaches as a sequence of its own. The writer gives every song its
// own blocks and orders, one after the other, and ends every song but the last with a
// position jump (command 0x0B) back to the song's own first order, so libxmp reports song i as
// sequence i, with entry_point = the song's first order and duration = its rows × row time.
//
// Timing. Every MMD module is written in BPM mode with 4 rows a beat, where libxmp times a
// tick as exactly 2500 / tempo ms; a row lasts ticks_per_row ticks. With tempo 150 and 6 ticks
// a row is 100 ms, so a song of 10 rows lasts exactly 1000 ms as libxmp reports it (see
// med_row_ms and med_design_for_song_lengths below).
//
// Everything is deterministic: the same description gives the same bytes on every platform (waveforms
// are computed in integers, noise comes from a seeded generator).
#pragma once
#include <stdint.h>
#include <string>
#include <vector>

#include "support/protracker_writer.h"

enum med_format {
    med_format_med2,  // "MED\x02" (MED 1.12): samples come from external files named by the instruments
    med_format_med3,  // "MED\x03" (MED 2.00)
    med_format_med4,  // "MED\x04" (MED 2.10)
    med_format_mmd0,
    med_format_mmd1,
    med_format_mmd2,
    med_format_mmd3,
};

// Waveforms of the generated instruments (8-bit signed sample data).
enum med_waveform {
    med_wave_square,
    med_wave_saw,
    med_wave_triangle,
    med_wave_sine,
    med_wave_noise,  // white noise from a generator seeded with `seed`
    med_wave_kick,   // a sine falling in pitch and fading: a bass drum (leave it unlooped)
};

struct med_instrument {
    std::string name = "wave";     // MMD: instrument name; MED 1.12: the external sample file's name
    med_waveform waveform = med_wave_square;
    int cycle_length = 32;         // samples in one cycle of a periodic waveform (even, >= 2); the
                                   // shorter, the higher the pitch
    int length = 0;                // sample length in bytes (rounded up to even); 0: 64 cycles
    bool looped = true;            // true: the whole sample loops; false: it plays once
    bool fade = false;             // amplitude falls to silence over the sample (plucks, drums)
    int volume = 64;               // default volume, 0..64
    int amplitude = 100;           // peak level in percent of full scale (1..100)
    uint32_t seed = 1;             // seed of the noise generator
};

// One track of one row: a note and/or a command.
struct med_cell {
    uint8_t note = 0;        // 0 none; else the note number stored in the file (med_note gives it by pitch)
    uint8_t instrument = 0;  // 1-based index into the instruments; 0 none (MMD0 up to 31, MED 1.12 up to 15)
    uint8_t command = 0;     // MED command, e.g. 0x0C volume, 0x0B position jump
    uint8_t param = 0;
};

// The note number that sounds at the given MIDI key (60 = middle C, 261.6 Hz) in the format,
// for an instrument of cycle_length 32 (64 sounds an octave lower, 16 an octave higher); 0 when
// the format cannot play it. libxmp plays MMD0..MMD2, MED 1.12 and MED 2.00 notes 1..36 as
// MIDI keys 48..83 (higher notes of MMD0..MMD2 fold back into that range), MMD3 notes two
// octaves lower (13..96 as MIDI 36..119); MED 2.10 modules carry no notes.
uint8_t med_note(med_format format, int midi_key);

// One entry of the expansion block's mix tag list (MMD2/MMD3).
struct med_mix_tag {
    uint32_t tag;
    uint32_t value;
};

struct med_module_design {
    med_format format = med_format_mmd0;
    // Song name (MMD: the expansion's songname, written with its 0 byte; the MED formats have
    // none). Any bytes are written as they are; libxmp 4.7.4 reports at most 64 bytes and turns
    // every byte outside 0x20..0x7E into a space, dropping trailing spaces.
    std::string name = "Writer Test";
    // Comment text, any bytes but 0 (libxmp passes 0x80..0xFF through unchanged); empty means
    // none. MMD0/MMD1: the expansion's annotxt/annolen (libxmp refuses more than 65536 bytes);
    // MMD2/MMD3: annotxt too, and an MMDInfo text block, which is where libxmp reads it.
    std::string annotation;
    int channels = 4;                       // tracks: MMD0/MMD1 1..16, MMD2/MMD3 1..64; the MED formats always 4
    // Songs that libxmp reports as separate sequences: song i lasts song_rows[i] rows (>= 1),
    // split into blocks of at most rows_per_block rows; every song but the last ends with a
    // jump back to its own first order. At most 255 blocks in all (libxmp's limit on blocks
    // and orders). MED formats: blocks are 64 rows, so rows are rounded up to whole blocks;
    // MED 2.00 and 2.10 drop the jumps, and their songs run into one.
    std::vector<int> song_rows = {64};
    int rows_per_block = 64;                // 1..256
    int tempo = 125;                        // BPM of the song structure (BPM mode, 4 rows a beat), 20..255
    int ticks_per_row = 6;                  // 1..32; a row lasts ticks_per_row × 2500 / tempo ms
    bool with_samples = true;               // false: no instruments at all (and no notes)
    std::string instrument_name = "wave";   // name of the default instrument (used when `instruments` is empty)
    // MED 2.00: a song file, whose samples are files beside it named by the instruments, not a
    // module that holds them. MED 1.12 and MED 2.10 (as written here) always are song files.
    bool external_samples = false;
    // Instruments 1.. (MMD0 up to 31, MMD1+ up to 63, MED 1.12 up to 15). Empty: one looped
    // square wave named instrument_name.
    std::vector<med_instrument> instruments;
    // song_notes[i]: the cells of song i, cells[row × channels + channel] for its rows; cells
    // left out are empty. A song without cells gets a test tone: instrument 1 on track 0 at
    // the first row of each of its blocks, middle C for song 0 and a semitone higher for each
    // later song.
    // The jump that ends a song takes the command column of the first track whose command is
    // empty on the song's last row (the last track when none is).
    std::vector<std::vector<med_cell>> song_notes;

    // MMD2/MMD3 song-structure mix fields.
    uint8_t echo_type = 0;                  // song + 536
    uint8_t echo_depth = 0;                 // song + 537
    uint16_t echo_length = 0;               // song + 538, big-endian
    int8_t stereo_separation = 0;           // song + 540
    uint32_t song_flags = 0x02;             // flags word at song + 528; bit 1 is free pan
    bool track_pans = false;                // a track-pan table (non-zero position at song + 524)
    std::vector<int8_t> track_pan_values;   // its values (-16..16), one per channel; default 0
    // Expansion block mix tag list: expansion + 72 holds the position P1 of a 4-byte word that
    // holds the position P2 of the list; written (with P1 and the ending tag 0) only if not empty.
    std::vector<med_mix_tag> mix_tags;
};

// Writes the module into memory.
std::vector<uint8_t> write_med_module(const med_module_design& design);
// Writes it into a file (UTF-8 path on Linux, the native narrow path elsewhere); true on success.
bool write_med_file(const std::string& path, const med_module_design& design);
// Raw bytes into a file, for hand-made and damaged fixtures.
bool write_bytes_file(const std::string& path, const std::vector<uint8_t>& bytes);

// The 8-bit sample data of a generated instrument (for MED 1.12 the external file's content).
std::vector<uint8_t> med_instrument_sample(const med_instrument& instrument);
// The instruments a design really writes: design.instruments, or the default one, or none.
std::vector<med_instrument> med_design_instruments(const med_module_design& design);

// MED 1.12 keeps its samples in files beside the module, found by the instruments' names in
// libxmp's instrument path (the project sets it to ".", the current directory during the load).
// Writes folder/module_file and, if with_instruments, one file per instrument named by it.
// A loaded module shows whether instrument 1's file was found: xmp_module.xxs[0].len is its
// file size (and xxi[0].nsm is 1) even when the load skips sample data (XMP_SMPCTL_SKIP);
// it is 0 (and nsm 0) when the file was not found. libxmp looks nowhere unless the context
// was given an instrument path (xmp_set_instrument_path).
bool write_med2_with_instruments(const std::string& folder, const std::string& module_file,
                                 const med_module_design& design, bool with_instruments = true);

// Exact durations. The length of one row in ms as libxmp computes it (exact when the result
// is a whole number, as it is for every tempo/ticks pair that med_design_for_song_lengths picks).
double med_row_ms(const med_module_design& design);
// The length libxmp reports for song i of an MMD module: its rows × med_row_ms. 0 for the
// MED formats, which keep their own fixed timing.
double med_song_ms(const med_module_design& design, int song);
// Sets tempo, ticks_per_row, song_rows and rows_per_block of the description so that song i lasts
// exactly lengths_ms[i] as libxmp reports it (the other fields stay). Rows are as long as
// possible, at most 100 ms (so a 1000 ms song has 10 rows or more); a length must be a positive
// multiple of 10 ms. For {1000, 2000, 3000}: tempo 150, 6 ticks, 100 ms rows, 10/20/30 rows.
// False (description untouched) when a length cannot be met or the songs need more than 255 blocks.
bool med_design_for_song_lengths(const std::vector<int>& lengths_ms, med_module_design* design);
// Shorthand: a default description of the given MMD format with those song lengths; its song_rows is
// empty when the lengths cannot be met.
med_module_design med_design_with_song_lengths(med_format format, const std::vector<int>& lengths_ms);

// Byte positions inside a written MMD module (for damage and probe tests). Read from the
// module's own pointers, so it works on any MMD file; 0 where a part is absent or lies beyond
// the end, and all 0 (but file_size) for anything that is not MMD0..MMD3.
struct med_layout {
    uint32_t song_offset;        // S, the song structure (header bytes 8..11)
    uint32_t expansion_offset;   // E, 0 when none (header bytes 32..35)
    uint32_t mix_tags_offset;    // P2, 0 when none
    uint32_t file_size;
    uint32_t block_array_offset;   // header bytes 16..19
    uint32_t sample_array_offset;  // header bytes 24..27
    uint32_t track_pans_offset;    // MMD2/MMD3: song + 524
    uint32_t mix_pointer_offset;   // P1 (the word at E + 72), 0 when none
    uint32_t annotation_offset;    // E + 12
    uint32_t song_name_offset;     // E + 44
};
med_layout med_module_layout(const std::vector<uint8_t>& module);

// Damaged variants.
std::vector<uint8_t> truncate_module(const std::vector<uint8_t>& module, size_t length);
// Sets the big-endian 32-bit word at offset (e.g. a pointer) to value.
std::vector<uint8_t> patch_be32(const std::vector<uint8_t>& module, size_t offset, uint32_t value);
// Sets the 32-bit pointer at offset to a position 4096 bytes beyond the end of the module.
std::vector<uint8_t> point_beyond_end(const std::vector<uint8_t>& module, size_t offset);
