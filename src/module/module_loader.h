// Loading a module through libxmp under the loader lock, and condensing it into a summary.
#pragma once
#include <stdint.h>
#include <xmp.h>

#include "module/load_result.h"

struct player_settings;

enum { summary_max_songs = 255, summary_max_comment = 16384 };

struct module_summary {
    char name[64];
    char type[64];
    char* comment;  // owned; null when none
    int32_t channels;
    int32_t patterns;
    int32_t instruments;
    int32_t samples;
    int32_t song_count;  // 1..255 in a built record
    int32_t song_durations[summary_max_songs];
    int32_t song_entry_points[summary_max_songs];
};

void init_loader_lock(void);
void delete_loader_lock(void);
// Loads path into context, taking the loader lock itself (libxmp's loaders share state).
load_result load_module(xmp_context context, const char16_t* path, const player_settings* settings,
                        int info_only);
// Whether libxmp's format text names a MED or OctaMED module.
bool is_med_type(const char* text);
// The summary of the module loaded in context: load_ok, or load_not_med when it holds none (or
// another kind).
load_result build_module_summary(xmp_context context, module_summary* summary);
void free_module_summary(module_summary* summary);
int32_t song_length_ms(const module_summary* summary, int play_all, int32_t index);

// Fills the summary from a module-information record as libxmp hands it out (the part of
// build_module_summary that does not need a context).
load_result summarize_module_info(const xmp_module_info* info, module_summary* summary);
