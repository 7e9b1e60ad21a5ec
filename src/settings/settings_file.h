// The settings file beside the library, or the user's own one when that folder cannot be
// written.
#pragma once

// Notes the full path of the library instance (handed down by the init hook) once, at
// start-up, for every later use: the working folder may change while the player runs.
void note_library_path(void* instance);
// velloq.ini beside the library noted at start-up; empty when none was noted or it does not fit.
void settings_ini_path(char16_t* buffer, int capacity);
// The per-user file, velloq/velloq.ini in the user's settings folder; empty when unknown.
void user_settings_path(char16_t* buffer, int capacity);
// The file the settings are read from: the per-user one whenever it exists, else the one
// beside the library.
void settings_read_path(char16_t* buffer, int capacity);
// Writes the four current values, all in one write to one file: into the per-user file when
// it exists, else beside the library, and into a new per-user file whenever the one beside the
// library cannot be written. settings_not_saved leaves every file as it was, with the files
// tried in tried, one to a line (empty when no file could even be named).
enum settings_save_result {
    settings_saved,
    settings_not_saved,
};
settings_save_result save_current_settings(char16_t* tried, int capacity);
// Reads the file (settings_read_path) into the current settings, clamped; the defaults where
// the file or a value is missing.
void load_settings(void);
