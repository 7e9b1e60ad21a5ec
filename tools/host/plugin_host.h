// The plug-in as the player holds it: loaded and started by the simulated player
// (tools/winamp_sim), with this host's main window in slot 3 and the player's dialogs driven.
#pragma once
#include "dialog_driver.h"
#include "host_os.h"
#include "message_queue.h"
#include "sim_player.h"

struct plugin_host {
    char16_t plugin_path[host_path_capacity];
    sim_player player;
    sim_in_module* record;  // the player's view of the plug-in's record; null once dropped
    void* main_window;
    message_queue messages;
    dialog_session dialogs;
};

// The plug-in beside this program or in its build tree; 0 when one was found.
int find_default_plugin(char16_t* out, int capacity);
// Loads the library as the player does and takes its record; 0 on success, a reason in error.
int plugin_host_load(plugin_host* host, const char16_t* path, char* error, int error_capacity);
// Creates the main window and starts the plug-in as the player does (slots, init, set-info);
// the hooks and the output must be set up before (sim_hooks_reset, sim_output_reset).
int plugin_host_start(plugin_host* host, char* error, int error_capacity);
// Quit hook (when the plug-in started), main window gone; the library stays loaded.
void plugin_host_release(plugin_host* host);
// Brackets a dialog hook call: the plan in host->dialogs is carried out on what shows (see
// host_dialogs_begin); returns 1 when it will be.
int plugin_host_begin_dialogs(plugin_host* host, int drive_automatically);
void plugin_host_end_dialogs(plugin_host* host);
