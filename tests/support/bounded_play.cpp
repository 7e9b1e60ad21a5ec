/*
 * Plays one file through the hooks against the test host, waiting by polling the host's frame
 * count and its end-of-stream posts.
 */
#include "support/bounded_play.h"

#include <stdlib.h>

#include <chrono>
#include <thread>

#include "base/plugin_record.h"
#include "playback/play_stop.h"
#include "plugin/play_hook.h"
#include "playback/now_playing.h"
#include "playback/transport.h"
#include "support/plugin_driver.h"

enum { wait_limit_ms = 10000 };

// Waits until the output holds the frames or the stream has ended.
static void wait_for_frames(int64_t frames)
{
    auto start = std::chrono::steady_clock::now();
    while (sim_output_frames_written() < frames && posted(host_message_end_of_stream) == 0) {
        // The limit covers one wait, not the whole play: each of the two waits in play_bounded may
        // take up to 10 seconds.
        if (std::chrono::steady_clock::now() - start > std::chrono::milliseconds(wait_limit_ms)) abort();
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
}

int play_bounded(const std::u16string& path, const bounded_play& how)
{
    sim_session_options host;
    host.dsp = how.dsp;
    sim_output_options output;
    output.keep_pcm = false;
    sim_session_install(host, output);
    int played = play_hook(path.c_str());
    if (played == 0) {
        // With the default 27648 frames the changes come once 13824 are written. If the stream
        // ends earlier the wait returns at once, and the changes are still made.
        wait_for_frames(how.frames / 2);
        if (how.seek_ms >= 0) set_output_time_hook(how.seek_ms);
        if (how.volume >= 0) set_volume_hook(how.volume);
        if (how.song >= 0) playback_request_song(path.c_str(), how.song);
        wait_for_frames(how.frames);
        stop_hook();
    }
    sim_session_uninstall();
    return played;
}
