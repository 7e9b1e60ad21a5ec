// The player's file-information hook: titles and lengths for the playlist.
#pragma once
#include "base/plugin_record.h"

// The playing file (or, for a null path, the current one) is answered from the playback
// state as it is shown; after a stop, a null path gets the stopped file's title and length.
// Any other file is loaded and measured. Lengths are in ms, -1 when unknown.
void VQ_HOOK describe_file(const char16_t* path, char16_t* title, int* length_ms);
