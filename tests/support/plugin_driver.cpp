/*
 * Gives tests blocking calls over a plug-in whose decoding runs on another thread. The calls act
 * through the play hook and the song request, then poll the simulated host's event log or the
 * now-playing view until the thread's answer shows or time runs out. Playing needs an installed
 * session; play_held_at installs its own.
 */
#include "support/plugin_driver.h"

#include "base/plugin_record.h"
#include "playback/now_playing.h"
#include "support/test_folder.h"
#include "plugin/plugin_entry.h"

std::u16string to_u16(const std::string& path)
{
    return u16_path(std::filesystem::path(path));
}

int play_file(const std::string& path)
{
    std::u16string wide = to_u16(path);
    // As the player plays a file: it becomes the playlist's current entry first.
    sim_playlist_set_current(wide.c_str());
    return the_plugin.play(wide.c_str());
}

bool request_song(const std::string& path, int32_t song)
{
    return playback_request_song(to_u16(path).c_str(), song) == playback_done;
}

int posted(int64_t message)
{
    int n = 0;
    for (const sim_event& e : sim_events_of(ev_post))
        if (e.a == message) n++;
    return n;
}

bool wait_for_end_of_stream(int timeout_ms)
{
    return wait_until([] { return posted(host_message_end_of_stream) > 0; }, timeout_ms);
}

bool wait_for_idle_pass(int timeout_ms)
{
    // Only events logged after this point count, so a short room report from before the call
    // cannot end the wait.
    size_t seen = sim_events().size();
    return wait_until(
        [seen] {
            auto events = sim_events();
            for (size_t i = seen; i < events.size(); i++)
                if (events[i].kind == ev_can_write && events[i].a < 4608) return true;
            return false;
        },
        timeout_ms);
}

bool wait_for_flushes(int count, int timeout_ms)
{
    return wait_until([count] { return sim_events_count(ev_flush) >= count; }, timeout_ms);
}

bool play_file_held(const std::string& path)
{
    // No room: the thread only serves requests and asks for room, so the held query is its next
    // call and nothing it was asked is taken until the release.
    sim_output_set_room(0);
    // The idle pass must come first: it shows that the thread has started and is polling for room
    // before the hold is set.
    if (play_file(path) != 0 || !wait_for_idle_pass()) return false;
    sim_output_hold_next(ev_can_write);
    return wait_until([] { return sim_output_call_is_held(); }, 5000);
}

bool play_held_at(const std::string& path, int32_t song)
{
    sim_output_options manual;
    manual.clock = sim_clock_manual;
    manual.keep_pcm = false;
    sim_session_install(sim_session_options(), manual);
    if (!play_file_held(path)) return false;
    if (song == 0) return true;
    if (!request_song(path, song)) return false;
    // The held thread cannot take the request until it is let go; the view must then show the new
    // song before the thread is held again.
    sim_output_release_held();
    bool moved = wait_until(
        [song] {
            now_playing view;
            return playback_now_playing(nullptr, &view, nullptr, 0) && view.song == song;
        },
        5000);
    if (!moved) return false;
    sim_output_hold_next(ev_can_write);
    return wait_until([] { return sim_output_call_is_held(); }, 5000);
}
