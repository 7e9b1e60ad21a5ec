// The player's init, configure and quit hooks.
#pragma once
#include "base/plugin_record.h"

// Reads the settings; the plug-in always starts.
int VQ_HOOK init_hook(void);
// The settings dialog; what OK confirms is saved (the user is told where it could not be) and
// reaches a playing file at its next block.
void VQ_HOOK configure_hook(void* parent);
// Stops playback and frees what the library holds.
void VQ_HOOK quit_hook(void);
