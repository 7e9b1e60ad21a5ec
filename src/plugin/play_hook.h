// The play hook: hands the playback floor what the player gave in the record.
#pragma once
#include "base/plugin_record.h"

// What the player has filled into the record's host slots right now.
host_services host_services_given(void);
int VQ_HOOK play_hook(const char16_t* path);
