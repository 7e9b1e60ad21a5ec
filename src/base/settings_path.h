// Where the settings file lives: velloq.ini beside the plug-in's library, else velloq/velloq.ini
// in the user's settings folder ($XDG_CONFIG_HOME, else ~/.config on Linux; the application-data
// folder on Windows). Only the paths are composed here; the system is asked for the library's
// name and the user's folder by the caller. A path that does not fit is no path at all: cut,
// it would name some other file.
#pragma once

// The plug-in names its settings files in buffers of these sizes (UTF-16 units, the final 0
// included): the file beside the library in one the system's profile functions take (MAX_PATH),
// the user's own and the library's name in a larger one. A path that does not fit is not
// read, so a host that hands the plug-in a folder or copies its file must apply these too.
enum { settings_path_units = 1024, settings_beside_path_units = 260 };

// velloq.ini in the folder of library_path, which ends at the last '/' or separator (the
// system's own, '\\' on Windows). False, with out empty, when the path names no folder or the
// result does not fit into capacity units.
bool settings_file_beside(const char16_t* library_path, char16_t separator, char16_t* out, int capacity);
// The plug-in's own folder in the user's settings folder (user_folder, separator, "velloq") and
// the file in it. False, with both empty, when user_folder is empty or either path does not
// fit into capacity units.
bool settings_user_paths(const char16_t* user_folder, char16_t separator, char16_t* folder, char16_t* file,
                         int capacity);
// The user's settings folder on Linux from the environment's UTF-8 values, as XDG says:
// config_home when it is an absolute path, else home + "/.config" when home is one. False (out
// empty) when there is none, it is not valid UTF-8, or it does not fit.
bool xdg_config_folder(const char* config_home, const char* home, char16_t* out, int capacity);
