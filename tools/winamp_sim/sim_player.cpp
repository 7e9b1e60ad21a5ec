/*
 * Drives an input plug-in through its life in the player's order. sim_player_load, or
 * sim_player_adopt for a record in this process, fills a sim_player; sim_player_start fills the
 * record's host slots and runs init; sim_player_play hands over the output, volume and pan and
 * calls play; sim_player_quit ends the run. Play needs a started plug-in and does not check for
 * one. The current entry is one static path, set by play and handed out by the window answer.
 */
#include "sim_player.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace {

typedef plugin_record*(VQ_HOOK* get_record_function)(void);

// Any non-null value: the plug-in keeps it and never reads it on its own.
char service_token[16] = "service";

enum { window_message_user = 0x0400, ipc_get_playing_filename = 3031 };

// The player's FileName: touched on its main thread only.
char16_t current_entry[sim_path_capacity];

char16_t lower(char16_t c) { return c >= u'A' && c <= u'Z' ? (char16_t)(c - u'A' + u'a') : c; }

// The file part of a path, after the last / or \.
const char16_t* file_part(const char16_t* path)
{
    const char16_t* part = path;
    for (const char16_t* p = path; *p; p++)
        if (*p == u'/' || *p == u'\\') part = p + 1;
    return part;
}

// The ending must already be in lower case, since only the text is lowered.
int ends_with_lower(const char16_t* text, const char16_t* ending)
{
    size_t n = 0, m = 0;
    while (text[n]) n++;
    while (ending[m]) m++;
    // Without this, n - m would wrap around as an unsigned number.
    if (m > n) return 0;
    for (size_t i = 0; i < m; i++)
        if (lower(text[n - m + i]) != ending[i]) return 0;
    return 1;
}

// Units from 128 up become '?', so a surrogate pair gives two.
void name_of(const char16_t* path, char* out, int capacity)
{
    int at = 0;
    for (const char16_t* p = path; *p && at < capacity - 1; p++) out[at++] = *p < 128 ? (char)*p : '?';
    out[at] = 0;
}

}  // namespace

int sim_plugin_file_name_ok(const char16_t* path)
{
    const char16_t* name = file_part(path);
    // Stops at the first mismatch, so a name of fewer than three characters is not read past its
    // terminator.
    if (lower(name[0]) != u'i' || lower(name[1]) != u'n' || name[2] != u'_') return 0;
#ifdef _WIN32
    return ends_with_lower(name + 3, u".dll");
#else
    return ends_with_lower(name + 3, u".so");
#endif
}

int sim_version_accepted(uint32_t version)
{
    version &= ~plugin_interface_unicode & ~plugin_interface_init_status;
    return version == plugin_interface_base || version == plugin_interface_base_old;
}

int sim_player_load(sim_player* player, const char16_t* path, char* error, int error_capacity)
{
    memset(player, 0, sizeof *player);
    int n = 0;
    // Only this copy is cut at 4095 units; the library is opened from the path as given.
    while (path[n] && n < sim_path_capacity - 1) {
        player->path[n] = path[n];
        n++;
    }
    char name[3 * 1024];
    name_of(path, name, (int)sizeof name);
    if (!sim_plugin_file_name_ok(path)) {
        snprintf(error, (size_t)error_capacity,
                 "the player loads only plug-in files named in_*%s, not %s", 
#ifdef _WIN32
                 ".dll",
#else
                 ".so",
#endif
                 name);
        return -1;
    }
    char reason[512] = {0};
    void* library = sim_library_open(path, reason, (int)sizeof reason);
    if (!library) {
        snprintf(error, (size_t)error_capacity, "cannot load the plug-in %s: %s", name, reason);
        return -1;
    }
    get_record_function get = (get_record_function)sim_library_symbol(library, "winampGetInModule2");
    sim_in_module* record = get ? sim_view(get()) : nullptr;
    if (!record) {
        snprintf(error, (size_t)error_capacity, get ? "winampGetInModule2 of %s returned no record"
                                                    : "%s exports no winampGetInModule2", name);
        sim_library_close(library);
        return -1;
    }
    if (!sim_version_accepted((uint32_t)record->version)) {
        snprintf(error, (size_t)error_capacity, "%s has the interface version 0x%X, which the player refuses", name,
                 (unsigned)record->version);
        sim_library_close(library);
        return -1;
    }
    // Set only once every check has passed, so a failed load leaves both null.
    player->library = library;
    player->record = record;
    return 0;
}

// The path stays empty, which tells start_plugin not to release instance as a library when init
// fails.
void sim_player_adopt(sim_player* player, plugin_record* record, void* instance)
{
    memset(player, 0, sizeof *player);
    player->library = instance;
    player->record = sim_view(record);
}

static int start_plugin(sim_player* player, void* main_window, char* error, int error_capacity)
{
    sim_in_module* record = player->record;
    record->instance = player->library;
    record->main_window = main_window;
    sim_hooks_fill(record);
    record->set_info = nullptr;  // the player fills it only once init has run
    record->output = nullptr;    // chosen before each play (In.cpp, in_setmod)
    uint32_t version = (uint32_t)record->version;
    int init_status = (version & plugin_interface_init_status) == plugin_interface_init_status;
    // Slot 39 is written only for versions with the status bits, and before init runs.
    if (init_status) record->service = service_token;
    int result = record->init ? record->init() : 0;
    // Without the status bits the result of init is ignored and the plug-in stays in use.
    if (init_status && result == plugin_init_failure) {
        snprintf(error, (size_t)error_capacity, "the plug-in's init reported failure: the player drops it");
        if (player->path[0]) sim_library_close(player->library);
        player->library = nullptr;
        player->record = nullptr;
        return -1;
    }
    sim_hooks_fill_set_info(record);
    player->started = 1;
    return 0;
}

int sim_player_start(sim_player* player, void* main_window, char* error, int error_capacity)
{
    if (start_plugin(player, main_window, error, error_capacity) != 0) return -1;
    sim_hooks_start_visualisation(true);  // main.cpp: the visualisation comes after in_init
    return 0;
}

void sim_player_quit(sim_player* player)
{
    if (player->started && player->record && player->record->quit) player->record->quit();
    // Cleared so that a second quit does nothing.
    player->started = 0;
}

int sim_player_bookmark_run(sim_player* player, void* main_window, char* error, int error_capacity)
{
    // Turned off before init, so that a visualisation call from init or quit already finds it off.
    sim_hooks_start_visualisation(false);
    if (start_plugin(player, main_window, error, error_capacity) != 0) return -1;
    sim_player_quit(player);
    return 0;
}

int sim_player_play(sim_player* player, const char16_t* path, output_module* output, int volume, int pan)
{
    sim_in_module* record = player->record;
    // Set before play, so that a plug-in asking the window for the file name during play gets this
    // one. The output likewise goes in before volume and pan, whose hooks may use it.
    sim_playlist_set_current(path);
    record->output = output;
    record->set_volume(volume);
    record->set_pan(pan);
    return record->play(path);
}

void sim_playlist_set_current(const char16_t* path)
{
    int n = 0;
    // A null path gives an empty entry.
    while (path && path[n] && n < sim_path_capacity - 1) {
        current_entry[n] = path[n];
        n++;
    }
    current_entry[n] = 0;
}

const char16_t* sim_playlist_current(void) { return current_entry; }

int sim_player_window_answer(unsigned message, uintptr_t wparam, intptr_t lparam, intptr_t* answer)
{
    // Any other message leaves answer untouched. The answer points at the static entry itself,
    // whose text changes when the next one is set.
    if (message != window_message_user || lparam != ipc_get_playing_filename) return 0;
    (void)wparam;
    *answer = (intptr_t)current_entry;
    return 1;
}

int sim_shown_length_s(int length_ms)
{
    int t = length_ms / 1000;
    // 500 and -5000 both give 1, 61500 gives 61, and -1000 stays -1.
    if (t < 1 && t != -1) t = 1;
    return t;
}

int sim_playlist_length_s(int length_ms)
{
    // So 500 ms gives 0 here, where sim_shown_length_s gives 1.
    return length_ms == -1 ? -1 : length_ms / 1000;
}

void sim_player_current_entry(sim_player* player, char16_t* title, int capacity, int* shown_length_s,
                              int* length_ms)
{
    static char16_t buffer[sim_title_capacity + 1];  // the player's own buffer, and a guard
    const char16_t guard = 0xFDFD;
    // An empty title and an unknown length stand unless the plug-in writes its own; the static
    // buffer would otherwise still hold the previous title.
    buffer[0] = 0;
    buffer[sim_title_capacity] = guard;
    int length = -1;
    player->record->describe_file(nullptr, buffer, &length);
    // The guard is the unit at index 2048, the first beyond the title.
    if (buffer[sim_title_capacity] != guard) {
        fprintf(stderr, "simulated player: the plug-in wrote past the 2048-unit title buffer\n");
        fflush(stderr);
        abort();
    }
    buffer[sim_title_capacity - 1] = 0;  // the player reads no further
    int n = 0;
    while (buffer[n] && n < capacity - 1) {
        title[n] = buffer[n];
        n++;
    }
    // A capacity of 0 copies nothing and leaves title untouched.
    if (capacity > 0) title[n] = 0;
    if (length_ms) *length_ms = length;
    if (shown_length_s) *shown_length_s = sim_playlist_length_s(length);
}
