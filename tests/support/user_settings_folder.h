// Test support: points the user's settings folder (Windows: the application-data folder;
// Linux: XDG_CONFIG_HOME) at a folder of the test's own while the guard lives, for this process
// and the programs it starts, so that no test reads or leaves the real user's settings.
#pragma once
#include <string>

struct user_settings_folder_guard {
    std::string saved;
    bool had_value = false;
    bool active = false;
    explicit user_settings_folder_guard(const std::string& folder);
    ~user_settings_folder_guard();
    user_settings_folder_guard(const user_settings_folder_guard&) = delete;
    user_settings_folder_guard& operator=(const user_settings_folder_guard&) = delete;
};
