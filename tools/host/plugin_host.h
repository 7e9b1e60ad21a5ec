// The plug-in as the player holds it: the library loaded from its file, its record, and the
// player's slots filled with this host's window, instance handle, output and hooks.
#pragma once
#include "dialog_driver.h"
#include "base/plugin_record.h"
#include "host_os.h"
#include "message_queue.h"

struct plugin_host {
    char16_t plugin_path[host_path_capacity];
    void* library;
    plugin_record* record;
    void* main_window;
    int initialised;
    message_queue messages;
    dialog_session dialogs;
};

// The plug-in beside this program or in its build tree; 0 when one was found.
int find_default_plugin(char16_t* out, int capacity);
// Loads the library and takes its record; 0 on success, a reason in error otherwise.
int plugin_host_load(plugin_host* host, const char16_t* path, char* error, int error_capacity);
// Fills the player's slots (3, 4, 38 and the hooks) and creates the main window.
int plugin_host_attach(plugin_host* host, int visualisation, int dsp, char* error, int error_capacity);
void plugin_host_init(plugin_host* host);
// Quit hook (when init ran), main window gone, library released.
void plugin_host_release(plugin_host* host);
// Brackets a dialog hook call: the plan in host->dialogs is carried out on what shows (see
// host_dialogs_begin); returns 1 when it will be.
int plugin_host_begin_dialogs(plugin_host* host, int drive_automatically);
void plugin_host_end_dialogs(plugin_host* host);
