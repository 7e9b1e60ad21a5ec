// The plug-in reads its settings when its init hook runs: from its user's settings folder
// when the file is there, else from the file beside it. A host run that wants other settings
// than the user's gives the plug-in a settings folder of this run's own, holding a copy of
// what the plug-in would read with one key changed. The user's files are only read, so a run
// that is killed or fails leaves them as they were.
#pragma once
#include "host_os.h"

enum { settings_file_max_bytes = 65536 };

struct settings_override {
    int active;
    char16_t folder[host_path_capacity];      // the temporary folder the plug-in takes as its user's
    char16_t own_folder[host_path_capacity];  // velloq in it, where the file goes
};

// The settings file the plug-in reads: the user's own when it exists, else the one beside the
// plug-in file.
void settings_file_path(const char16_t* plugin_path, char16_t* out, int capacity);
// Before the plug-in's init hook: copies the settings the plug-in in library would read,
// with key = value in section "velloq", into a new temporary folder and points the plug-in
// at it for the rest of this process. 0 on success, with a reason in error otherwise.
int settings_override_begin(settings_override* saved, void* library, const char16_t* plugin_path, const char* key,
                            int value, char* error, int error_capacity);
// After the plug-in's quit hook: removes the folder and what the plug-in left there. Safe to
// call twice.
void settings_override_end(settings_override* saved);
