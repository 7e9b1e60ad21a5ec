// The settings file beside the library and the init, configure and quit hooks.
#pragma once
#include "host/plugin_record.h"

void settings_ini_path(char16_t* buffer, int capacity);
int VQ_HOOK init_hook(void);
void VQ_HOOK configure_hook(void* parent);
void VQ_HOOK quit_hook(void);
