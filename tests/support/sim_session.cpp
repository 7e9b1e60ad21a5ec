/*
 * Prepares the simulated player for a test: resets its hooks, output and event log, starts the
 * player if that has not yet succeeded, then fills the plug-in record's host slots. Later installs
 * skip the start but refill the slots, so each test's options reach the one started player.
 * Messages posted to the window pass through on_post into the log.
 */
#include "support/sim_session.h"

#include <chrono>
#include <thread>

#include "playback/play_stop.h"
#include "settings/player_settings.h"
#include "support/post_window.h"
#include "plugin/plugin_entry.h"

namespace {

sim_player player;
bool started;

void on_post(unsigned message, uintptr_t wparam, intptr_t lparam)
{
    sim_events_record(ev_post, message, (int64_t)wparam, (int64_t)lparam);
}

}  // namespace

void sim_session_install(const sim_session_options& session, const sim_output_options& output)
{
    sim_hook_options hooks;
    hooks.dsp = session.dsp;
    hooks.dsp_frames = session.dsp_frames;
    hooks.equaliser = session.equaliser;
    hooks.bare = session.bare;
    sim_hooks_reset(hooks);
    sim_output_reset(output);
    sim_events_enable(true);
    sim_events_clear();
    void* window = session.main_window ? test_post_window(on_post) : nullptr;
    // A failed start leaves this false, so the next install tries again.
    if (!started) {
        // The player's start-up, once; init reads the settings file, and the test's settings stay.
        player_settings kept = copy_current_settings();
        sim_player_adopt(&player, &the_plugin, the_plugin.instance);  // a test may have loaded a library for it
        char error[256];
        started = sim_player_start(&player, window, error, (int)sizeof error) == 0;
        store_current_settings(&kept);
    }
    // Outside the start block because the window, hooks and output may differ from the previous
    // test's.
    sim_in_module* record = sim_view(&the_plugin);
    record->main_window = window;
    sim_hooks_fill(record);
    sim_hooks_fill_set_info(record);
    record->output = session.output ? sim_output_module() : nullptr;
}

void sim_session_uninstall(void)
{
    stop_playback();
    sim_output_release_held();
}

sim_player* sim_session_player(void)
{
    return &player;
}

bool wait_until(const std::function<bool()>& condition, int timeout_ms)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        // Checked before the deadline, so a timeout of 0 still tests the condition once.
        if (condition()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}
