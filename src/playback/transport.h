// The player's transport hooks: pause, seek, volume, pan, length and position.
#pragma once
#include "base/plugin_record.h"

// What the length hook answers when no length is known.
enum { length_unknown_ms = -1000 };

void VQ_HOOK pause_hook(void);
void VQ_HOOK unpause_hook(void);
int VQ_HOOK is_paused_hook(void);
int VQ_HOOK length_hook(void);
int VQ_HOOK output_time_hook(void);
void VQ_HOOK set_output_time_hook(int time_ms);
void VQ_HOOK set_volume_hook(int volume);
void VQ_HOOK set_pan_hook(int pan);
