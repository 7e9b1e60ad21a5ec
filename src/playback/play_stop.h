// Building a playback from a file and tearing it down again.
#pragma once
#include <stdint.h>
#include "base/plugin_record.h"

// Plays path through what the player gave (its output, visualisation and DSP): 0 when it
// plays, -1 when it cannot (nothing of it is kept then).
int playback_play(const char16_t* path, const host_services* host);
void VQ_HOOK stop_hook(void);
int stop_playback(void);

// How long stop_playback waits for the decode thread to end (10000 ms; tests shorten it).
// Set on the player's thread only.
extern int32_t stop_playback_wait_ms;
