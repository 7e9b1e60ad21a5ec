// The simulated player's side of an input plug-in, as Winamp 5.66 and later handle one: which
// files it loads, the version check, the order in which it fills the host's slots and starts
// the plug-in, and how the playlist shows what the plug-in reports.
#pragma once
#include "sim_hooks.h"
#include "sim_output.h"
#include "sim_record.h"

enum { sim_path_capacity = 4096, sim_title_capacity = 2048 };

struct sim_player {
    char16_t path[sim_path_capacity];  // the plug-in's file; empty for an in-process record
    void* library;                     // never released once the plug-in is in use
    sim_in_module* record;  // the plug-in's record, seen as the player declares it
    int started;  // init ran and did not fail
};

// What the player does with a plug-in file's name: only IN_*.DLL (any case) is loaded; the
// native build's files end in .so instead.
int sim_plugin_file_name_ok(const char16_t* path);
// The player's version check: 0x101 or 0x100 once the Unicode and start-up status bits are
// taken away.
int sim_version_accepted(uint32_t version);
// Loads as the player does: the file's name, its export, the record's version word (0x101 or
// 0x100 once the Unicode and start-up status bits are taken away). 0 on success; otherwise a
// reason in error, and nothing stays loaded.
int sim_player_load(sim_player* player, const char16_t* path, char* error, int error_capacity);
// Takes a record of this process (a test linked with the plug-in's code) as a loaded one.
void sim_player_adopt(sim_player* player, plugin_record* record, void* instance);
// The start-up sequence: slots 3, 4, 25-35 and 38 filled with set-info left empty; slot 39
// written when the version has the start-up status bits; init; a plug-in whose init then
// reports failure is dropped (the library released); set-info filled afterwards. 0 when the
// plug-in is in use.
int sim_player_start(sim_player* player, void* main_window, char* error, int error_capacity);
// The player's shutdown: the quit hook. The library stays loaded, as in the player.
void sim_player_quit(sim_player* player);

// The playlist's length for what the length hook or describe_file reports: milliseconds / 1000,
// anything under a second but -1000 shown as 1 s, -1000 unknown (-1).
int sim_shown_length_s(int length_ms);
// What the playlist shows for the file playing or last played: describe_file with a null path
// (as the player asks, also right after stop). The title as given, and the length shown.
void sim_player_current_entry(sim_player* player, char16_t* title, int capacity, int* shown_length_s,
                              int* length_ms);

// The library, for this system: loaded, a symbol, released.
void* sim_library_open(const char16_t* path, char* error, int error_capacity);
void* sim_library_symbol(void* library, const char* name);
void sim_library_close(void* library);
