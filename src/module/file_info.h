// Titles and lengths as the player's playlist shows them.
#pragma once
#include "module/load_result.h"
#include <stdint.h>
#include <xmp.h>

struct module_summary;

// The title and length of a file that is not playing: song 1 (or every song) as the playlist
// shows it, and the length in ms, -1 when it is not known (the file does not load, or it
// has no length).
void describe_module_file(const char16_t* path, char16_t* title, int32_t title_capacity, int32_t* length_ms,
                          int32_t play_all);
void format_title(char16_t* destination, int32_t capacity, const char16_t* path,
                  const module_summary* summary, int32_t song, int32_t play_all);

// The length of a loaded module's first song (or of every song), from its song table, else
// from libxmp's total time (then stored as the first song's duration); 0 or less when unknown.
int32_t first_song_length_ms(xmp_context context, module_summary* summary, int32_t play_all);
// Loads path for information only, with the current settings, into a context of its own and
// fills summary (the caller frees it) when the load gives load_ok. With length_ms, also the
// first song's length (-1 when it does not load, 0 or less unknown).
load_result summarize_file(const char16_t* path, module_summary* summary, int32_t play_all, int32_t* length_ms);
