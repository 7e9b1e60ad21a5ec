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
// The start-up sequence (In.cpp, LoadInputPlugin): slots 3, 4, 25-35 filled with set-info
// left empty, and slot 38 (the output) left empty: the player chooses one before each play;
// slot 39 written when the version has the start-up status bits; init; a plug-in whose init
// then reports failure is dropped (the library released); set-info filled afterwards. Then,
// as main.cpp does after in_init, the visualisation starts. 0 when the plug-in is in use.
int sim_player_start(sim_player* player, void* main_window, char* error, int error_capacity);
// The player's shutdown: the quit hook. The library stays loaded, as in the player.
void sim_player_quit(sim_player* player);
// "winamp.exe /BOOKMARK file" (main.cpp): in_init, the bookmark added, in_deinit, with the
// player's visualisation never started: a visualisation call then fails loudly, as the
// player's does on a critical section never made. 0 when the run ended.
int sim_player_bookmark_run(sim_player* player, void* main_window, char* error, int error_capacity);

// The player's in_open (In.cpp): the output chosen again and put into slot 38 (in_setmod),
// volume and pan set, then play on the calling thread. The file becomes the current entry.
int sim_player_play(sim_player* player, const char16_t* path, output_module* output, int volume, int pan);

// The playlist's current entry, the player's FileName: the file played last, or the one the
// player moved to while stopped (Next, Prev). The player means it by a null path.
void sim_playlist_set_current(const char16_t* path);
const char16_t* sim_playlist_current(void);
// What the main window answers to a message sent to it on its own thread (ipc.cpp): WM_USER
// with lParam 3031 (IPC_GET_PLAYING_FILENAME) is the current entry's path. 1 with the answer
// for such a message; 0 for any other.
int sim_player_window_answer(unsigned message, uintptr_t wparam, intptr_t lparam, intptr_t* answer);

// The main display's length for what the length hook reports (In.cpp, in_getlength):
// milliseconds / 1000, anything under a second but -1000 shown as 1 s, -1000 unknown (-1).
int sim_shown_length_s(int length_ms);
// The playlist's length for what describe_file reports (PlayList.cpp, GetFileInfo):
// milliseconds / 1000 with no floor, -1 unknown.
int sim_playlist_length_s(int length_ms);
// What the playlist shows for the current entry (PlayList.cpp, GetFileInfo): describe_file with
// a null path (as the player asks whenever it refreshes that entry, also right after stop, and
// from main_timer.cpp on a volume change), into a buffer of exactly 2048 units with a guard: a
// plug-in that writes past the buffer fails loudly. The title as given (empty: the player
// shows the file's name), and the length as the playlist shows it.
void sim_player_current_entry(sim_player* player, char16_t* title, int capacity, int* shown_length_s,
                              int* length_ms);

// The library, for this system: loaded, a symbol, released.
void* sim_library_open(const char16_t* path, char* error, int error_capacity);
void* sim_library_symbol(void* library, const char* name);
void sim_library_close(void* library);
