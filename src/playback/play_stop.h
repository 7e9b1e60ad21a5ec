// Building a playback from a file and tearing it down again.
#pragma once
#include "host/plugin_record.h"

int VQ_HOOK play_hook(const char16_t* path);
void VQ_HOOK stop_hook(void);
int stop_playback(void);
