// Test support over the simulated player (tools/winamp_sim): the_plugin of this process started
// by it as the player starts a plug-in it loaded (once: init runs once per process, as in the
// player), and before each test the player's hooks and output set up afresh, with a main window
// whose posted messages land in the event log.
#pragma once
#include <functional>

#include "sim_events.h"
#include "sim_hooks.h"
#include "sim_output.h"
#include "sim_player.h"
#include "plugin/plugin_entry.h"

struct sim_session_options {
    bool main_window = true;
    bool output = true;          // slot 38; false leaves it empty
    bool bare = false;           // slots 25-35 and set-info empty (sim_hook_options::bare)
    sim_dsp_mode dsp = sim_dsp_none;
    int dsp_frames = 576;        // sim_dsp_fixed's answer
    bool equaliser = false;
};

// Resets the output, the hooks and the event log, and fills the_plugin's host slots. The
// plug-in's settings are kept as the test left them.
void sim_session_install(const sim_session_options& session = sim_session_options(),
                         const sim_output_options& output = sim_output_options());
// Stops playback and releases any held output call.
void sim_session_uninstall(void);
sim_player* sim_session_player(void);

// Polls the condition every millisecond until it holds or the time is up; true when it held.
bool wait_until(const std::function<bool()>& condition, int timeout_ms);
