// Test support: one ordered log of everything the plug-in asks of its host (output
// operations, visualisation/DSP/set-info hooks, posted messages), with the calling thread.
#pragma once
#include <stdint.h>

#include <functional>
#include <thread>
#include <vector>

enum test_event_kind {
    ev_open, ev_close, ev_write, ev_write_refused, ev_can_write, ev_is_playing, ev_pause,
    ev_set_volume, ev_set_pan, ev_flush, ev_output_time, ev_written_time,
    ev_vis_init, ev_vis_deinit, ev_vis_set_info, ev_add_pcm_first, ev_add_pcm_second,
    ev_dsp_is_active, ev_dsp_do_samples, ev_set_info, ev_post,
};

struct test_event {
    test_event_kind kind;
    int64_t a, b, c, d;     // the call's arguments (and result, where noted by the recorder)
    std::thread::id thread;
    int64_t frames_written;  // PCM frames the output had accepted when the event happened
    int output_playing;      // the output still had unplayed audio at that moment
};

void test_events_clear(void);
void test_events_enable(bool on);  // off: nothing is recorded (benchmarks, long runs)
void test_events_record(test_event_kind kind, int64_t a = 0, int64_t b = 0, int64_t c = 0, int64_t d = 0);
std::vector<test_event> test_events(void);
std::vector<test_event> test_events_of(test_event_kind kind);
int test_events_count(test_event_kind kind);

// Polls the condition every millisecond until it holds or the time is up; true when it held.
bool wait_until(const std::function<bool()>& condition, int timeout_ms);
