// Building a playback from a file and tearing it down again.
#pragma once
#include <stdint.h>
#include "base/plugin_record.h"
#include "playback/playback_state.h"

// Plays path through what the player gave (its output, visualisation and DSP):
// playback_done when it plays; otherwise nothing of it is kept.
playback_result playback_play(const char16_t* path, const host_services* host);
void VQ_HOOK stop_hook(void);
void stop_playback(void);
