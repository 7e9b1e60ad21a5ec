// The host's audio output (slot 38): a simulated device with a buffer, a clock and no sound
// card. What the device "plays" goes to a sink (the WAV writer). The device clock runs in
// real time, driven by the host's ticks; or it plays whatever is written at once, so that the
// plug-in always finds room and renders at its own speed.
//
// write, can_write, is_playing, flush and written_time come from the plug-in's decode thread;
// open, close, pause, set_volume, set_pan and output_time from the host's thread, which also
// runs the clock (sim_output_tick). Everything shared is under the lock or atomic. The sink
// is called under the lock, from either thread.
#pragma once
#include <stdint.h>

#include <atomic>

#include "base/plugin_record.h"
#include "host_os.h"

enum {
    sim_output_default_buffer_ms = 2000,
    sim_output_min_buffer_ms = 100,
    sim_output_max_buffer_ms = 10000,
    sim_output_ring_bytes = 10 * 192000 * 2 * 2 + 16,  // 10 s at the highest rate allowed
};

struct sim_output_sink {
    // Nonzero: the sink takes nothing more, and the device's clock stops for good.
    int (*consume)(void* context, const uint8_t* bytes, int count);
    void* context;
};

struct sim_output_stats {
    int opens, closes, open_failures, flushes, last_flush_ms, writes, refused_writes, pause_calls;
    int rate, channels, bits;  // of the first successful open; 0 before
    int format_changed;        // a later open asked for another format
    int volume, pan;
    int64_t bytes_written, bytes_played;  // in all, flushes included
    int64_t bytes_dropped;                // by flush and close
};

// Configure before the plug-in can open the output.
void sim_output_setup(int buffer_ms, int realtime, sim_output_sink sink);
// The record for slot 38.
output_module* sim_output_module(void);
// Plays what the clock allows since the last tick (all that is buffered when not real
// time), at most until output_time reaches until_ms (-1: no limit); until the next tick,
// writes play at once up to that limit when not real time. Before the first tick the device
// plays nothing, so a request can be served before anything is recorded. Returns the bytes
// played. Host's thread only.
int sim_output_tick(int until_ms);
void sim_output_read_stats(sim_output_stats* out);
int sim_output_is_open(void);
int sim_output_is_paused(void);
int sim_output_buffered_bytes(void);

// The eleven operations, for tests of the device itself.
int VQ_HOOK sim_output_open(int rate, int channels, int bits, int buffer_ms, int prebuffer_ms);
void VQ_HOOK sim_output_close(void);
int VQ_HOOK sim_output_write(char* bytes, int count);
int VQ_HOOK sim_output_can_write(void);
int VQ_HOOK sim_output_is_playing(void);
int VQ_HOOK sim_output_pause(int paused);
void VQ_HOOK sim_output_set_volume(int volume);
void VQ_HOOK sim_output_set_pan(int pan);
void VQ_HOOK sim_output_flush(int time_ms);
int VQ_HOOK sim_output_output_time(void);
int VQ_HOOK sim_output_written_time(void);
