// The plug-in's settings live in velloq.ini beside it. A host run that wants other settings
// than the user's writes the key before the plug-in's init hook reads the file, and puts the
// file back as it was when the run ends.
#pragma once
#include "host_os.h"

enum { settings_file_max_bytes = 65536 };

struct settings_override {
    int active;
    int existed;  // the file was there before
    int size;
    char original[settings_file_max_bytes];
    char16_t path[host_path_capacity];
};

// The settings file the plug-in reads: the user's own when it exists, else the one beside the
// plug-in file.
void settings_file_path(const char16_t* plugin_path, char16_t* out, int capacity);
// Sets key = value in section "velloq", keeping everything else; 0 on success, with a reason
// in error otherwise.
int settings_override_set(settings_override* saved, const char16_t* ini_path, const char* key, int value,
                          char* error, int error_capacity);
// Puts the file back as it was (removes it when it was not there). Safe to call twice.
void settings_override_restore(settings_override* saved);
// The text with key set in section (ASCII names compared without case); 0 on success, -1
// when the result does not fit.
int ini_text_set(const char* text, int size, const char* section, const char* key, const char* value, char* out,
                 int capacity, int* out_size);
