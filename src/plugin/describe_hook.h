// The player's file-information hook: titles and lengths for the playlist.
#pragma once
#include "base/plugin_record.h"

// The playing (or paused) file is answered from the playback as it is shown. A null path means
// the player's current entry: the file that plays, or else the entry the player names when
// asked on its main window's thread; the stopped file's own entry keeps the title and length
// it was shown, and with no answer the title is empty and the length -1. Any other file is
// loaded and measured. Lengths are in ms, -1 when unknown.
void VQ_HOOK describe_file(const char16_t* path, char16_t* title, int* length_ms);
