// Test support: what libxmp itself renders for a module, set up the way the plug-in plays
// it (default pan from the separation setting, start at 44100 Hz, blocks of 2304 bytes with
// a loop count of 1), optionally followed by the echo mixer. Plays every song in turn when
// play_all is set.
#pragma once
#include <stdint.h>

#include <string>
#include <vector>

struct reference_options {
    int interpolation = 1;
    int separation = 100;      // the setting: default pan at load
    int mix = -1;              // XMP_PLAYER_MIX; -1 means the separation setting
    int amiga_filter = 0;
    bool play_all = false;
    bool hard_pan = false;     // channels 0, 255, 255, 0, ... after the load
    int echo_type = 0, echo_depth = 0, echo_length_ms = 0;
    int start_song = 0;
    int seek_ms = 0;           // within start_song, to the frame, as the plug-in seeks
    // Frames played from the start of song 0 before the jump to start_song and seek_ms (whole
    // blocks); the result begins at the jump.
    int64_t played_before_jump = 0;
};

// Interleaved stereo samples; empty when libxmp cannot load or start the module.
std::vector<int16_t> reference_render(const std::string& path, const reference_options& options);
// The same, rendering at most max_frames (rounded up to whole blocks).
std::vector<int16_t> reference_render_frames(const std::string& path, const reference_options& options,
                                             int64_t max_frames);
