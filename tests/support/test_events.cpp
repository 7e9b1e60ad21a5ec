/*
 * Keeps one log of events, appended to by whichever thread makes a call and read by tests as
 * copies. An event from outside the output goes through test_events_record, which first asks the
 * output for its state; the output's own calls hand their state straight to test_events_record_at.
 * One mutex guards both the log and the switch that turns recording off.
 */
#include "support/test_events.h"

#include <chrono>
#include <mutex>

// From test_output.cpp: the output's state when an event outside it happens.
void test_output_snapshot(int64_t* frames_written, int* playing);
void test_events_record_at(test_event_kind kind, int64_t a, int64_t b, int64_t c, int64_t d, int64_t frames,
                           int playing);

static std::mutex events_mutex;
static std::vector<test_event> events;
static bool events_enabled = true;

void test_events_clear(void)
{
    std::lock_guard<std::mutex> hold(events_mutex);
    events.clear();
}

void test_events_enable(bool on)
{
    std::lock_guard<std::mutex> hold(events_mutex);
    events_enabled = on;
}

void test_events_record_at(test_event_kind kind, int64_t a, int64_t b, int64_t c, int64_t d, int64_t frames,
                           int playing)
{
    std::lock_guard<std::mutex> hold(events_mutex);
    if (!events_enabled) return;
    events.push_back(test_event{kind, a, b, c, d, std::this_thread::get_id(), frames, playing});
}

void test_events_record(test_event_kind kind, int64_t a, int64_t b, int64_t c, int64_t d)
{
    int64_t frames = 0;
    int playing = 0;
    // The snapshot takes and releases the output's mutex before the log's is taken. Code that
    // already holds the output's mutex must call test_events_record_at instead, or it would lock
    // that mutex twice.
    test_output_snapshot(&frames, &playing);
    test_events_record_at(kind, a, b, c, d, frames, playing);
}

std::vector<test_event> test_events(void)
{
    std::lock_guard<std::mutex> hold(events_mutex);
    // A copy, so the caller can walk it while other threads go on recording.
    return events;
}

std::vector<test_event> test_events_of(test_event_kind kind)
{
    std::lock_guard<std::mutex> hold(events_mutex);
    std::vector<test_event> out;
    for (const test_event& e : events)
        if (e.kind == kind) out.push_back(e);
    return out;
}

int test_events_count(test_event_kind kind)
{
    return (int)test_events_of(kind).size();
}

bool wait_until(const std::function<bool()>& condition, int timeout_ms)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        if (condition()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}
