/*
 * Redirects XDG_CONFIG_HOME to a folder while the guard lives, then puts back the earlier value or
 * its absence.
 */
#include "support/user_settings_folder.h"

#include <stdlib.h>

user_settings_folder_guard::user_settings_folder_guard(const std::string& folder)
{
    const char* now = getenv("XDG_CONFIG_HOME");
    had_value = now != nullptr;
    // Copied before setenv runs, which may invalidate the pointer from getenv.
    if (now) saved = now;
    active = setenv("XDG_CONFIG_HOME", folder.c_str(), 1) == 0;
}

user_settings_folder_guard::~user_settings_folder_guard()
{
    if (!active) return;
    if (had_value) setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
    else unsetenv("XDG_CONFIG_HOME");
}
