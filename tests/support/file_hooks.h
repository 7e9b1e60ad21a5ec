// Test support: what every hook that reads a file answers for one path, asked the way the
// player asks (recognition, mix probe, title and length, play, then stop).
#pragma once
#include <string>

struct file_hook_answers {
    int recognized = -2;  // recognize_file
    int probed = -2;      // probe_med_mix (a load_result)
    int length = -2;      // describe_file's length
    std::u16string title; // describe_file's title
    int played = -2;      // play_hook (stopped again when it started)
};

// Needs the test host installed (sim_session_install) for the play hook.
file_hook_answers ask_file_hooks(const std::u16string& path);
