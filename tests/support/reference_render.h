// Test support: what libxmp itself renders for a module, set up the way the plug-in plays
// it (the module's own pans, the separation through the mixer alone, start at 44100 Hz,
// blocks of 2304 bytes with a loop count of 1), optionally followed by the echo mixer and the
// A500 filter. Plays every song in turn when play_all is set.
#pragma once
#include <stdint.h>

#include <string>
#include <vector>

struct reference_options {
    int interpolation = 1;
    int separation = 100;      // the setting
    int mix = -1;              // XMP_PLAYER_MIX; -1 means the separation setting
    int default_pan = 100;     // XMP_PLAYER_DEFPAN at load
    int amiga_filter = 0;      // libxmp's A500 flags and the plug-in's own filter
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

// The options under which the plug-in plays a file at these settings: the echo, the hard
// panning and the scaling by its own stereo separation that the file's mix settings ask for.
reference_options reference_options_for_file(const std::string& path, int separation, int amiga_filter);
