// Test support: a host audio output with the semantics the plug-in relies on. It keeps a
// buffer of `capacity` bytes; what has been written but not yet played is the buffered
// audio. The clock that plays it is instant (as fast as it is fed), manual (the test plays
// it) or real time (optionally sped up). Every accepted byte can be kept for comparison.
#pragma once
#include <stdint.h>

#include <vector>

#include "base/plugin_record.h"
#include "support/test_events.h"

enum test_clock { clock_instant, clock_manual, clock_realtime };

struct test_output_options {
    int latency = 30;            // what open returns; negative makes it fail
    int capacity = 1 << 20;      // bytes buffered at most
    test_clock clock = clock_instant;
    int realtime_speed = 1;      // real-time clock runs this many times faster
    bool keep_pcm = true;        // keep every accepted sample
};

output_module* test_output_module(void);
// Resets the output and the event log's view of it: nothing written, not open, no overrides.
void test_output_reset(const test_output_options& options = test_output_options());

// Overrides, settable at any time from the test's thread.
void test_output_set_room(int bytes);          // can_write reports this; -1 back to the buffer's room
void test_output_refuse_writes(bool refuse);   // write returns 1 and takes nothing
void test_output_hold_next_write(void);        // the next write blocks until released
void test_output_hold_next(test_event_kind kind);  // the same for ev_write, ev_can_write or ev_flush
void test_output_release_writes(void);
bool test_output_write_is_held(void);          // a write is blocked right now

// Manual clock: plays (drops from the buffer) up to this many bytes; -1 plays everything.
void test_output_play(int64_t bytes);

std::vector<int16_t> test_output_pcm(void);    // samples accepted, interleaved stereo
int64_t test_output_frames_written(void);
bool test_output_is_open(void);
int test_output_volume(void);
int test_output_pan(void);
