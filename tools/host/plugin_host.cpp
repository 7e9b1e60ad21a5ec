/*
 * Finds, loads, starts and releases the plug-in through the simulated player, with a host window
 * that lives from start to release. Load has to come first, since it prepares the message queue
 * and dialog records and sets the record that release looks at. Start then ties the window's posts
 * to that queue.
 */
#include "plugin_host.h"

#include <stdio.h>
#include <string.h>

#include "base/text16.h"

// Tries the places in order and takes the first file that exists; on -1 out is left untouched.
int find_default_plugin(char16_t* out, int capacity)
{
    char16_t folder[host_path_capacity];
    if (host_program_folder(folder, host_path_capacity) <= 0) return -1;
    // Installed beside the program, or the build tree: <build>/tools/host/ and <build>/src/.
    static const struct {
        int levels_up;
        const char16_t* folder;
    } places[] = {{0, u""}, {2, u"src"}, {1, u"src"}};
    for (const auto& place : places) {
        char16_t candidate[host_path_capacity];
        char16_t separator[2] = {host_path_separator, 0};
        text16_copy(candidate, host_path_capacity, folder);
        // Each round cuts the last folder name: /b/tools/host goes two levels up to /b, which
        // gives /b/src/ and the file name.
        for (int up = 0; up < place.levels_up; up++) {
            char16_t* last = (char16_t*)text16_file_part(candidate);
            if (last > candidate) last[-1] = 0;
        }
        text16_append(candidate, host_path_capacity, separator);
        if (place.folder[0]) {
            text16_append(candidate, host_path_capacity, place.folder);
            text16_append(candidate, host_path_capacity, separator);
        }
        text16_append(candidate, host_path_capacity, host_plugin_file_name);
        if (host_file_exists(candidate)) {
            text16_copy(out, capacity, candidate);
            return 0;
        }
    }
    return -1;
}

int plugin_host_load(plugin_host* host, const char16_t* path, char* error, int error_capacity)
{
    text16_copy(host->plugin_path, host_path_capacity, path);
    message_queue_init(&host->messages);
    dialog_plan_clear(&host->dialogs.plan);
    dialog_report_clear(&host->dialogs.report);
    if (sim_player_load(&host->player, path, error, error_capacity) != 0) return -1;
    host->record = host->player.record;
    return 0;
}

static void forward_post(void* context, unsigned message, uintptr_t wparam, intptr_t lparam)
{
    message_queue_post((message_queue*)context, message, wparam, lparam);
}

int plugin_host_start(plugin_host* host, char* error, int error_capacity)
{
    // Static, so the table outlives this call. There is one per process, and another start points
    // it at that host's queue.
    static host_window_events events;
    events.on_post = forward_post;
    events.context = &host->messages;
    host->main_window = host_window_create(&events, &host->dialogs);
    if (!host->main_window) {
        snprintf(error, (size_t)error_capacity, "cannot create the host's main window");
        return -1;
    }
    if (sim_player_start(&host->player, host->main_window, error, error_capacity) != 0) {
        // With the record forgotten, release no longer writes to it, yet still destroys the window
        // made above.
        host->record = nullptr;
        return -1;
    }
    return 0;
}

void plugin_host_release(plugin_host* host)
{
    sim_player_quit(&host->player);
    if (host->main_window) {
        // The record must not keep the handle of a window about to be destroyed.
        if (host->record) host->record->main_window = nullptr;
        host_window_destroy(host->main_window);
        host->main_window = nullptr;
    }
}

int plugin_host_begin_dialogs(plugin_host* host, int drive_automatically)
{
    // Only the report starts afresh; a plan has to be filled in after load, which clears it.
    dialog_report_clear(&host->dialogs.report);
    return host_dialogs_begin(&host->dialogs, drive_automatically);
}

void plugin_host_end_dialogs(plugin_host* host) { host_dialogs_end(&host->dialogs); }
