// What the static record holds besides the hooks of the floors below.
#pragma once
#include <stddef.h>

#include "base/plugin_record.h"

// The 8-bit extension list of slot 5 (seven pairs, two NULs at the end) and its size in bytes.
extern const char plugin_extension_list[];
extern const size_t plugin_extension_list_size;

void VQ_HOOK equaliser_hook(int on, char* bands, int preamp);

// The one record handed to the player; hooks of every floor are filled in statically.
extern plugin_record the_plugin;
