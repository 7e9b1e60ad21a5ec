// The simulated player's audio output (slot 38), behaving as the player's own output plug-ins
// do: a buffer and a clock, no sound card. While paused it refuses writes and reports no room;
// it can be opened again after it was closed. What the device plays goes to a sink (the host's
// WAV writer); what it accepts can be kept for comparison. Its clock is instant (it plays
// whatever it is given at once), manual (the test plays it) or real time.
//
// Any thread may call any operation; all state is under one lock, and the sink is called under
// it, so its bytes keep their order.
#pragma once
#include <stdint.h>

#include <vector>

#include "base/plugin_record.h"
#include "sim_events.h"

enum sim_clock { sim_clock_instant, sim_clock_manual, sim_clock_realtime };

struct sim_output_sink {
    // Nonzero: the sink takes nothing more, and the device's clock stops for good.
    int (*consume)(void* context, const uint8_t* bytes, int count);
    void* context;
};

struct sim_output_options {
    int latency_ms = 30;          // what open answers; negative makes open fail with it
    int buffer_ms = 0;            // above 0: the buffer holds this long at the format opened, and
                                  // open answers it; otherwise it holds `capacity` bytes
    int capacity = 1 << 20;
    sim_clock clock = sim_clock_instant;
    int realtime_speed = 1;       // the real-time clock runs this many times faster
    bool keep_pcm = true;         // keep every accepted sample
    bool hold_until_tick = false; // plays nothing before the first sim_output_tick
    sim_output_sink sink = {nullptr, nullptr};
};

struct sim_output_stats {
    int opens, closes, open_failures, flushes, last_flush_ms, writes, refused_writes, pause_calls;
    int rate, channels, bits;  // of the first successful open; 0 before
    int format_changed;        // a later open asked for another format
    int volume, pan;           // -1 and -1000 until set
    int64_t bytes_written, bytes_played;  // in all, flushes included
    int64_t bytes_dropped;                // by flush and close
    int64_t frames_written;               // frames accepted since the reset
};

// Resets the device (closed, nothing written, no overrides) and configures it.
void sim_output_reset(const sim_output_options& options = sim_output_options());
// The record for slot 38.
output_module* sim_output_module(void);
// The player's stand-in for burning and converting, which it swaps into slot 38 while a file
// plays and never swaps back: no pause, room only as its reader asks, clocks at 0. Every call
// it gets is logged as ev_standin_call (a: the operation's member number).
output_module* sim_output_standin_module(void);

// Plays what the clock allows now, at most until the output time reaches until_ms (-1: no
// limit; the limit holds until the next tick). Returns the bytes played.
int sim_output_tick(int until_ms);
void sim_output_read_stats(sim_output_stats* out);

// Controls for tests, from any thread.
void sim_output_set_room(int bytes);          // can_write reports this; -1: the buffer's room again
void sim_output_refuse_writes(bool refuse);   // write returns 1 and takes nothing
void sim_output_hold_next(sim_event_kind kind);  // the next ev_write, ev_can_write or ev_flush blocks
void sim_output_release_held(void);
bool sim_output_call_is_held(void);
void sim_output_play(int64_t bytes);          // manual clock: plays up to this many bytes; -1 all

std::vector<int16_t> sim_output_pcm(void);    // samples accepted, interleaved
int64_t sim_output_frames_written(void);
bool sim_output_is_open(void);
bool sim_output_is_paused(void);
int sim_output_buffered_bytes(void);
int sim_output_volume(void);
int sim_output_pan(void);
// The output's state for the event log.
void sim_output_snapshot(int64_t* frames_written, int* playing);
