// What the static record holds besides the hooks of the floors below.
#pragma once
#include <stddef.h>

#include "base/plugin_record.h"

void VQ_HOOK equaliser_hook(int on, char* bands, int preamp);

// The one record handed to the player; hooks of every floor are filled in statically.
extern plugin_record the_plugin;
