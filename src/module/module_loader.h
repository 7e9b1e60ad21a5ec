// Loading a module through libxmp under the loader lock, and condensing it into a summary.
#pragma once
#include <stdint.h>
#include <xmp.h>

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

// What a load gives; callers only tell load_ok from the rest.
enum load_result : int32_t {
    load_ok = 0,
    load_not_opened = -1,  // bad arguments, or the file could not be opened
    load_not_med = -2,     // libxmp loaded something that is not a MED or OctaMED module
    load_unreadable = -3,  // libxmp could not load the file
    // The load entered the module's folder and the process could not return to the folder it
    // was in (only where a load enters the folder: Windows, for a folder that libxmp's 8-bit
    // file functions cannot name). Nothing is loaded then.
    load_folder_lost = -4,
    // An instrument file the module names is not a regular file (a FIFO, a device): libxmp
    // would open it and could wait for ever, so it is never loaded.
    load_special_instrument = -5,
};

void init_loader_lock(void);
void delete_loader_lock(void);
// Loads path into context, taking the loader lock itself (libxmp's loaders share state).
load_result load_module(xmp_context context, const char16_t* path, const player_settings* settings,
                        int info_only);
int is_med_type(const char* text);
int build_module_summary(xmp_context context, module_summary* summary);
void free_module_summary(module_summary* summary);
int32_t song_length_ms(const module_summary* summary, int play_all, int32_t index);

// The folder a module is loaded from, by the rule of the loader (exposed for tests):
// writes it into folder (capacity units) and terminates it.
void module_folder_of(const char16_t* path, char16_t* folder, int capacity);

// Fills the summary from a module-information record as libxmp hands it out (the part of
// build_module_summary that does not need a context): 0 when filled, -1 otherwise.
int summarize_module_info(const xmp_module_info* info, module_summary* summary);
