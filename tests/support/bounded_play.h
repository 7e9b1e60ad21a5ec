// Test support: playing a file through the play hook, as the player does, for a bounded
// number of blocks, into the test host's output (whose clock runs as fast as it is fed), with
// a seek, a song request or a volume change halfway through. For the fuzz targets, the
// damaged-module sweep and the play/stop cycles, where a hang must end the program.
#pragma once
#include <stdint.h>

#include <string>

#include "support/sim_session.h"

struct bounded_play {
    sim_dsp_mode dsp = sim_dsp_none;
    int64_t frames = 576 * 48;  // audio to render before stopping, unless the stream ends first
    int seek_ms = -1;           // a seek halfway through; -1 none
    int volume = -1;            // a volume change halfway through; -1 none
    int song = -1;              // a song requested halfway through, as the info box asks; -1 none
};

// Installs the test host, plays, stops and uninstalls it. Returns what the play hook gave.
// Aborts when the decode thread neither renders nor ends within seconds: a hang.
int play_bounded(const std::u16string& path, const bounded_play& how);
