// What the host program needs of the operating system. host_linux.cpp and host_windows.cpp
// implement it; every other file of the host is the same on both.
#pragma once
#include <stdint.h>
#include <stdio.h>

#include <atomic>

#include "dialog_driver.h"

enum { host_path_capacity = 4096 };

// Entry point of the portable part; the OS file's main/wmain calls it with UTF-16 arguments.
int host_run(int argc, const char16_t* const* argv);

// ---- time, threads -------------------------------------------------------------------------
int64_t host_now_ms(void);  // monotonic
void host_sleep_ms(int milliseconds);

// Every way a run is cut short that can be caught (Ctrl-C, a closed terminal, a closed pipe
// on stdout, termination, the file size limit) sets the flag instead of ending the process,
// so that the recording's temporary file and the private settings folder are cleared away.
// The flag takes the exit status that such a run ends with: 128 + the signal's number, as
// shells report a process ended by it (130 for Ctrl-C).
void host_catch_interrupt(std::atomic<int>* flag);

// ---- files and folders ---------------------------------------------------------------------
FILE* host_open_file(const char16_t* path, const char* mode);
int host_is_folder(const char16_t* path);
int host_file_exists(const char16_t* path);
int host_remove_file(const char16_t* path);
// Creates the folder (and its parents); 0 when it exists afterwards.
int host_make_folders(const char16_t* path);
// Creates a file that is not there yet, for writing; null when the name is taken or the
// file cannot be made. An existing file is never opened.
FILE* host_create_new_file(const char16_t* path);
// Renames from to to, replacing the entry named to (a link there is replaced, not followed);
// 0 on success.
int host_replace_file(const char16_t* from, const char16_t* to);
enum host_path_kinds { host_path_none, host_path_file, host_path_link, host_path_folder, host_path_other };
// What the name itself is, without following a link at it.
int host_path_kind(const char16_t* path);
// 1 when both names reach the same existing file, by any path, link or hard link (the same
// file number on the same volume); 0 otherwise.
int host_same_file(const char16_t* a, const char16_t* b);
int host_process_id(void);
// The system's limit on one name in a path, and a name's length in the units it counts: UTF-8
// bytes on Linux, UTF-16 units on Windows (-1 for a name that has no such form).
enum { host_name_limit = 255 };
int host_name_units(const char16_t* name);
// The path as the system reaches it from the current folder, made absolute without resolving
// links; 0 on success.
int host_absolute_path(const char16_t* path, char16_t* out, int capacity);
enum host_private_folder_result {
    host_private_folder_made,
    host_private_folder_not_unicode,  // the temporary folder's name is not valid text
    host_private_folder_too_long,     // its path does not fit
    host_private_folder_refused,      // the system would not make it
};
// Makes a new folder that only this user can use, under the system's temporary folder, and
// gives its path. Nothing is made unless its whole path can be given.
host_private_folder_result host_make_private_folder(char16_t* buffer, int capacity);
// Removes an empty folder; 0 on success.
int host_remove_folder(const char16_t* path);
// From now on the plug-in in library finds its user's settings folder (see
// host_user_settings_folder) at folder, for the rest of this process; 0 on success.
int host_redirect_user_settings_folder(void* library, const char16_t* folder);
// Calls visit for each entry of the folder that is a regular file (name only, no path), in
// no particular order. -1 when the folder cannot be read.
int host_list_folder(const char16_t* path, void (*visit)(void* context, const char16_t* name), void* context);
// The user's application-data folder, where the plug-in keeps its settings when its own folder
// cannot be written; 0 when there is none.
int host_user_settings_folder(char16_t* buffer, int capacity);
// The folder holding this program, without a trailing separator.
int host_program_folder(char16_t* buffer, int capacity);
extern const char16_t host_path_separator;
// Name of the plug-in file on this system: in_velloq.so or in_velloq.dll.
extern const char16_t host_plugin_file_name[];

// ---- console -------------------------------------------------------------------------------
int host_stdout_is_terminal(void);
// Writes UTF-8 text to stdout as it is (the Windows side sets the console to UTF-8).
void host_console_prepare(void);

// ---- the main window -----------------------------------------------------------------------
// What the host's main window forwards: every message posted to it (from any thread), every
// dialog of the plug-in it owns and every message box.
struct host_window_events {
    void (*on_post)(void* context, unsigned message, uintptr_t wparam, intptr_t lparam);
    void* context;
};
// Creates the window that slot 3 and the dialog hooks get; null on failure.
void* host_window_create(const host_window_events* events, dialog_session* dialogs);
void host_window_destroy(void* window);
// Delivers the window system's messages for up to wait_ms (0: only what is waiting).
void host_window_pump(int wait_ms);

// Around each hook call that may open a dialog or a message box of the plug-in: with
// automatic driving on, the session's plan is carried out on whatever shows, as a user would.
// Returns 1 when what shows will be driven: headless systems hand every dialog to the
// session anyway; on a real window system a watcher finds the plug-in's windows, and without
// automatic driving a user handles them.
int host_dialogs_begin(dialog_session* session, int drive_automatically);
void host_dialogs_end(dialog_session* session);
