/*
 * Stands in for an audio output: the plug-in calls the op_ functions through module_record, while
 * a test steers and inspects the same state through the test_output functions. Writes raise the
 * bytes written, the chosen clock moves the bytes played towards that figure, and the difference
 * is the buffered audio. The two sides may run on different threads, so out is used under its
 * mutex. Calls are logged with that mutex held, which fixes the locking order: output first, then
 * event log.
 */
#include "support/test_output.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "support/test_events.h"

void test_events_record_at(test_event_kind kind, int64_t a, int64_t b, int64_t c, int64_t d, int64_t frames,
                           int playing);

namespace {

// 44100 stereo frames of 16-bit samples, 4 bytes each: 176400 bytes. The clock uses this figure
// whatever rate op_open is given.
const int64_t bytes_per_second = 44100 * 4;

// Invariant: played never exceeds written, and both restart at 0 on a flush or a successful open.
// total_frames and pcm run on across flushes and opens until the reset.
struct output_double {
    std::mutex mutex;
    std::condition_variable released;
    test_output_options options;
    bool open = false;
    bool paused = false;
    int volume = -1;
    int pan = -1000;
    // Negative means no override, so 0 can stand for a full buffer.
    int room_override = -1;
    bool refuse = false;
    bool hold_next = false;
    test_event_kind hold_kind = ev_write;  // the call that hold_next holds
    bool holding = false;
    int64_t written = 0;        // bytes accepted since the last flush
    int64_t played = 0;         // bytes played since the last flush
    int64_t total_frames = 0;   // frames accepted since the reset
    int base_ms = 0;            // flush time
    std::chrono::steady_clock::time_point clock_anchor;
    std::vector<int16_t> pcm;
};

output_double out;

// Lets the clock play what it has played by now. Called with the mutex held.
void advance_clock(void)
{
    if (out.options.clock == clock_instant) {
        out.played = out.written;
    } else if (out.options.clock == clock_realtime) {
        auto now = std::chrono::steady_clock::now();
        if (!out.paused && out.open) {
            int64_t us = std::chrono::duration_cast<std::chrono::microseconds>(now - out.clock_anchor).count();
            // Rounded down to whole 4-byte frames. At speed 1, 1000 us gives 176 bytes, or 44
            // frames, while 20 us gives 3 bytes and so 0.
            int64_t bytes = us * bytes_per_second * out.options.realtime_speed / 1000000 / 4 * 4;
            out.played += bytes;
            // The anchor stays put when no whole frame has passed, so frequent short polls add up
            // instead of each losing its fraction.
            if (bytes > 0) out.clock_anchor = now;
        } else {
            // While paused or closed the anchor follows the present, so that time is not played
            // later.
            out.clock_anchor = now;
        }
        // Time that passes with an empty buffer is lost: audio written afterwards starts from its
        // own beginning.
        if (out.played > out.written) out.played = out.written;
    }
}

int playing_now(void)
{
    return out.written > out.played ? 1 : 0;
}

void record(test_event_kind kind, int64_t a = 0, int64_t b = 0, int64_t c = 0, int64_t d = 0)
{
    // Passes the state in directly because the caller holds the mutex, which test_events_record
    // would try to lock again.
    test_events_record_at(kind, a, b, c, d, out.total_frames, playing_now());
}

// What the buffer can take; a write is refused beyond it.
int buffer_room(void)
{
    int64_t room = out.options.capacity - (out.written - out.played);
    return room > 0 ? (int)room : 0;
}

// What can_write reports: the buffer's room unless a test says otherwise.
int room_now(void)
{
    return out.room_override >= 0 ? out.room_override : buffer_room();
}

// Blocks the calling thread while a test holds this kind of call. Called with the lock held.
void hold_if_asked(std::unique_lock<std::mutex>& lock, test_event_kind kind)
{
    // A hold serves one call: the first of the chosen kind uses it up, and other kinds pass by
    // without touching it.
    if (!out.hold_next || out.hold_kind != kind) return;
    out.hold_next = false;
    out.holding = true;
    // Waiting gives up the mutex, so the test can still query, change or release the output
    // meanwhile. State may therefore differ afterwards, and callers read it only after this
    // returns.
    out.released.wait(lock, [] { return !out.holding; });
}

int VQ_HOOK op_open(int rate, int channels, int bits, int buffer_ms, int prebuffer_ms)
{
    std::lock_guard<std::mutex> hold(out.mutex);
    // Two times share one value: a buffer of 500 and a prebuffer of 200 are logged as 50000200.
    // Division and remainder by 100000 give them back while the prebuffer is from 0 to 99999.
    record(ev_open, rate, channels, bits, (int64_t)buffer_ms * 100000 + prebuffer_ms);
    // A failing open is still logged, but changes no state.
    if (out.options.latency < 0) return out.options.latency;
    out.open = true;
    out.paused = false;
    out.written = out.played = 0;
    out.base_ms = 0;
    out.clock_anchor = std::chrono::steady_clock::now();
    return out.options.latency;
}

void VQ_HOOK op_close(void)
{
    std::lock_guard<std::mutex> hold(out.mutex);
    record(ev_close);
    out.open = false;
}

int VQ_HOOK op_write(char* bytes, int count)
{
    std::unique_lock<std::mutex> hold(out.mutex);
    // Held before the room is checked, so a refusal set during the hold applies to this very
    // write.
    hold_if_asked(hold, ev_write);
    advance_clock();
    // A write is taken whole or not at all. The room set by a test is not consulted here; it
    // changes only what op_can_write reports.
    if (out.refuse || count > buffer_room() || count < 0) {
        record(ev_write_refused, count);
        return 1;
    }
    // Logged before the counters move, so the event shows the frames accepted before this write.
    record(ev_write, count);
    out.written += count;
    // 2304 bytes count as 576 frames here and as 1152 kept samples below.
    out.total_frames += count / 4;
    if (out.options.keep_pcm) {
        const int16_t* samples = (const int16_t*)bytes;
        out.pcm.insert(out.pcm.end(), samples, samples + count / 2);
    }
    // With the instant clock the new block is played at once, so nothing is left buffered when the
    // write returns.
    advance_clock();
    return 0;
}

int VQ_HOOK op_can_write(void)
{
    std::unique_lock<std::mutex> hold(out.mutex);
    hold_if_asked(hold, ev_can_write);
    advance_clock();
    int room = room_now();
    record(ev_can_write, room);
    return room;
}

int VQ_HOOK op_is_playing(void)
{
    std::lock_guard<std::mutex> hold(out.mutex);
    advance_clock();
    record(ev_is_playing, playing_now());
    return playing_now();
}

int VQ_HOOK op_pause(int paused)
{
    std::lock_guard<std::mutex> hold(out.mutex);
    // Time up to now is settled under the old state: playing time counts before a pause, and
    // paused time is dropped before resuming.
    advance_clock();
    record(ev_pause, paused);
    out.paused = paused != 0;
    return 0;
}

void VQ_HOOK op_set_volume(int volume)
{
    std::lock_guard<std::mutex> hold(out.mutex);
    record(ev_set_volume, volume);
    out.volume = volume;
}

void VQ_HOOK op_set_pan(int pan)
{
    std::lock_guard<std::mutex> hold(out.mutex);
    record(ev_set_pan, pan);
    out.pan = pan;
}

void VQ_HOOK op_flush(int time_ms)
{
    std::unique_lock<std::mutex> hold(out.mutex);
    hold_if_asked(hold, ev_flush);
    // Logged before the counters are cleared, so the event still tells whether the flush threw
    // away unplayed audio.
    record(ev_flush, time_ms);
    out.written = out.played = 0;
    out.base_ms = time_ms;
    out.clock_anchor = std::chrono::steady_clock::now();
}

// The clock from the flush time on, in 64 bits and held at the largest time an int carries.
int clock_ms(int64_t bytes)
{
    // After a flush to 5000 ms, 88200 bytes add 500 ms and give 5500.
    int64_t t = (int64_t)out.base_ms + bytes * 1000 / bytes_per_second;
    return t > INT32_MAX ? INT32_MAX : (int)t;
}

int VQ_HOOK op_output_time(void)
{
    std::lock_guard<std::mutex> hold(out.mutex);
    advance_clock();
    int t = clock_ms(out.played);
    record(ev_output_time, t);
    return t;
}

int VQ_HOOK op_written_time(void)
{
    std::lock_guard<std::mutex> hold(out.mutex);
    // Needs no clock step, as it depends on what was written and not on what was played.
    int t = clock_ms(out.written);
    record(ev_written_time, t);
    return t;
}

// Filled by position: the first nine fields stay 0 or null, and the functions must keep the order
// of output_module's fields.
output_module module_record = {
    0, nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  op_open, op_close, op_write, op_can_write, op_is_playing, op_pause, op_set_volume, op_set_pan,
    op_flush, op_output_time, op_written_time,
};

}  // namespace

void test_output_snapshot(int64_t* frames_written, int* playing)
{
    // Takes the mutex itself, so none of the op_ functions may call this.
    std::lock_guard<std::mutex> hold(out.mutex);
    *frames_written = out.total_frames;
    *playing = playing_now();
}

output_module* test_output_module(void)
{
    return &module_record;
}

void test_output_reset(const test_output_options& options)
{
    std::lock_guard<std::mutex> hold(out.mutex);
    out.options = options;
    out.open = false;
    out.paused = false;
    out.volume = -1;
    out.pan = -1000;
    out.room_override = -1;
    out.refuse = false;
    out.hold_next = false;
    // Also lets go of a call still held from before, which then carries on against the reset
    // state.
    out.holding = false;
    out.released.notify_all();
    out.written = out.played = out.total_frames = 0;
    out.base_ms = 0;
    out.pcm.clear();
    out.clock_anchor = std::chrono::steady_clock::now();
}

void test_output_set_room(int bytes)
{
    std::lock_guard<std::mutex> hold(out.mutex);
    out.room_override = bytes;
}

void test_output_refuse_writes(bool refuse)
{
    std::lock_guard<std::mutex> hold(out.mutex);
    out.refuse = refuse;
}

void test_output_hold_next_write(void)
{
    test_output_hold_next(ev_write);
}

void test_output_hold_next(test_event_kind kind)
{
    std::lock_guard<std::mutex> hold(out.mutex);
    out.hold_next = true;
    out.hold_kind = kind;
}

void test_output_release_writes(void)
{
    std::lock_guard<std::mutex> hold(out.mutex);
    // Cancels a hold that no call has met yet, as well as freeing one that is blocked.
    out.hold_next = false;
    out.holding = false;
    out.released.notify_all();
}

bool test_output_write_is_held(void)
{
    std::lock_guard<std::mutex> hold(out.mutex);
    // True for a held call of whichever kind was asked for, not just a write.
    return out.holding;
}

void test_output_play(int64_t bytes)
{
    std::lock_guard<std::mutex> hold(out.mutex);
    // With 400 bytes written and 100 played, 200 moves played to 300, while 500 or a negative
    // count stops at 400.
    if (bytes < 0 || out.played + bytes > out.written) out.played = out.written;
    else out.played += bytes;
}

std::vector<int16_t> test_output_pcm(void)
{
    std::lock_guard<std::mutex> hold(out.mutex);
    return out.pcm;
}

int64_t test_output_frames_written(void)
{
    std::lock_guard<std::mutex> hold(out.mutex);
    return out.total_frames;
}

bool test_output_is_open(void)
{
    std::lock_guard<std::mutex> hold(out.mutex);
    return out.open;
}

int test_output_volume(void)
{
    std::lock_guard<std::mutex> hold(out.mutex);
    return out.volume;
}

int test_output_pan(void)
{
    std::lock_guard<std::mutex> hold(out.mutex);
    return out.pan;
}
