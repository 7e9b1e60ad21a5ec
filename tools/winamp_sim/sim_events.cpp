/*
 * Keeps events from all threads in one vector behind one mutex, which gives them a single order;
 * readers get copies that later events do not change.
 */
#include "sim_events.h"

#include <mutex>

#include "sim_output.h"

namespace {

std::mutex events_mutex;
std::vector<sim_event> events;
bool events_enabled = true;

}  // namespace

void sim_events_clear(void)
{
    std::lock_guard<std::mutex> hold(events_mutex);
    events.clear();
}

void sim_events_enable(bool on)
{
    std::lock_guard<std::mutex> hold(events_mutex);
    // Events recorded earlier stay; only new ones are dropped while this is off.
    events_enabled = on;
}

void sim_events_record_at(sim_event_kind kind, int64_t a, int64_t b, int64_t c, int64_t d, int64_t frames,
                          int playing)
{
    std::lock_guard<std::mutex> hold(events_mutex);
    if (!events_enabled) return;
    events.push_back(sim_event{kind, a, b, c, d, std::this_thread::get_id(), frames, playing});
}

void sim_events_record(sim_event_kind kind, int64_t a, int64_t b, int64_t c, int64_t d)
{
    int64_t frames = 0;
    int playing = 0;
    // Taken before events_mutex is locked, so a lock inside the snapshot does not nest in the
    // log's. Another thread's event may therefore slip in between the snapshot and the entry.
    sim_output_snapshot(&frames, &playing);
    sim_events_record_at(kind, a, b, c, d, frames, playing);
}

std::vector<sim_event> sim_events(void)
{
    std::lock_guard<std::mutex> hold(events_mutex);
    return events;
}

std::vector<sim_event> sim_events_of(sim_event_kind kind)
{
    std::lock_guard<std::mutex> hold(events_mutex);
    std::vector<sim_event> out;
    for (const sim_event& e : events)
        if (e.kind == kind) out.push_back(e);
    return out;
}

int sim_events_count(sim_event_kind kind)
{
    return (int)sim_events_of(kind).size();
}
