// The simulated player's log: one ordered record of everything the plug-in asks of its host
// (output operations, visualisation, DSP and set-info hooks, posted messages), with the calling
// thread and the output's state at that moment. Tests read it; the host program turns it off.
#pragma once
#include <stdint.h>

#include <thread>
#include <vector>

enum sim_event_kind {
    ev_open, ev_close, ev_write, ev_write_refused, ev_can_write, ev_is_playing, ev_pause,
    ev_set_volume, ev_set_pan, ev_flush, ev_output_time, ev_written_time,
    ev_vis_init, ev_vis_deinit, ev_vis_set_info, ev_add_pcm_first, ev_add_pcm_second,
    ev_dsp_is_active, ev_dsp_do_samples, ev_set_info, ev_post,
    ev_standin_call,  // any operation of the stand-in output (sim_output_standin_module)
};

struct sim_event {
    sim_event_kind kind;
    int64_t a, b, c, d;      // the call's arguments (and result, where noted by the recorder)
    std::thread::id thread;
    int64_t frames_written;  // PCM frames the output had accepted when the event happened
    int output_playing;      // the output still had unplayed audio at that moment
};

void sim_events_clear(void);
void sim_events_enable(bool on);  // off: nothing is recorded (the host program, benchmarks)
void sim_events_record(sim_event_kind kind, int64_t a = 0, int64_t b = 0, int64_t c = 0, int64_t d = 0);
std::vector<sim_event> sim_events(void);
std::vector<sim_event> sim_events_of(sim_event_kind kind);
int sim_events_count(sim_event_kind kind);
