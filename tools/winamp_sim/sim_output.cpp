/*
 * Simulates an output plug-in in memory: one global device behind one lock, reached by the plug-in
 * through output_record and by the host and tests through the sim_output_ functions. Accepted
 * bytes go into a ring buffer; a clock, run from within those calls and not by a thread of its
 * own, moves them on to the sink. Output and written times are byte counts turned into
 * milliseconds and added to the base time of the last open or flush. sim_output_reset has to run
 * before the first open, and functions ending in _locked expect the caller to hold the lock.
 */
#include "sim_output.h"

#include <limits.h>
#include <string.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

void sim_events_record_at(sim_event_kind kind, int64_t a, int64_t b, int64_t c, int64_t d, int64_t frames,
                          int playing);

namespace {

typedef std::chrono::steady_clock clock_type;

// Recursive: the sink runs under the lock and may read the stats.
struct sim_device {
    std::recursive_mutex mutex;
    std::condition_variable_any released;
    sim_output_options options;
    std::vector<uint8_t> ring;
    // While open, the buffered bytes start at read_at and wrap at capacity, a whole number of
    // frames; ring may be longer, since it only grows.
    int read_at, buffered, capacity;
    int open, paused;
    int rate, frame_bytes, bytes_per_second;
    int64_t written_since_base, played_since_base;
    int64_t base_ms;
    int64_t until_ms;  // the host's limit for the clock; -1 none
    int sink_full;
    int room_override, refuse;
    int hold_next, holding;
    sim_event_kind hold_kind;
    // The moment up to which the real-time clock has already turned time into frames.
    clock_type::time_point anchor;
    std::vector<int16_t> pcm;
    sim_output_stats stats;
};

// Before sim_output_reset, the zeroed room_override and until_ms mean no room and a clock held at
// 0.
sim_device device;

typedef std::unique_lock<std::recursive_mutex> device_lock;

void record(sim_event_kind kind, int64_t a = 0, int64_t b = 0, int64_t c = 0, int64_t d = 0)
{
    sim_events_record_at(kind, a, b, c, d, device.stats.frames_written, device.buffered > 0);
}

int64_t bytes_to_ms(int64_t bytes)
{
    return device.bytes_per_second > 0 ? bytes * 1000 / device.bytes_per_second : 0;
}

// Rounds down to whole frames: 5 ms of 16-bit stereo at 44100 Hz is 882 bytes, given as 880.
// Answers 0 while no format is set, when there is no frame size to divide by.
int64_t ms_to_bytes(int64_t ms)
{
    if (device.frame_bytes < 1) return 0;
    return ms * device.bytes_per_second / 1000 / device.frame_bytes * device.frame_bytes;
}

int clamp_ms(int64_t ms)
{
    return ms > INT_MAX ? INT_MAX : ms < INT_MIN ? INT_MIN : (int)ms;
}

int64_t output_time_locked(void)
{
    return device.base_ms + bytes_to_ms(device.played_since_base);
}

// Of wanted bytes, how many the device may play now: none while closed or paused, and never
// past the host's limit.
int64_t allowed_locked(int64_t wanted)
{
    if (!device.open || device.paused || device.sink_full) return 0;
    if (device.until_ms >= 0) {
        // At 176400 bytes a second, a limit of 100 ms and an output time of 40 ms leave 10584
        // bytes; a limit already passed gives a negative number, taken as 0.
        int64_t left = ms_to_bytes(device.until_ms - output_time_locked());
        if (left < wanted) wanted = left > 0 ? left : 0;
    }
    return wanted;
}

void play_into_sink_locked(const uint8_t* bytes, int64_t count)
{
    if (count <= 0) return;
    const sim_output_sink& sink = device.options.sink;
    // Bytes count as played even when the sink answers that it is full; sink_full then makes
    // allowed_locked answer 0 until the next sim_output_reset.
    if (sink.consume && sink.consume(sink.context, bytes, (int)count) != 0) device.sink_full = 1;
    device.played_since_base += count;
    device.stats.bytes_played += count;
}

// Plays up to budget bytes (-1: no budget) of what is buffered.
int play_locked(int64_t budget)
{
    int64_t n = allowed_locked(budget < 0 || budget > device.buffered ? device.buffered : budget);
    if (n <= 0) return 0;
    int at = device.read_at;
    // A run that passes the end of the ring goes to the sink in two pieces: with capacity 16,
    // read_at 12 and n 6, four bytes from offset 12, then two from offset 0.
    int first = n < device.capacity - at ? (int)n : device.capacity - at;
    play_into_sink_locked(device.ring.data() + at, first);
    play_into_sink_locked(device.ring.data(), n - first);
    device.read_at = (int)((at + n) % device.capacity);
    device.buffered -= (int)n;
    return (int)n;
}

// What the clock has played by now, at its own pace.
int advance_clock_locked(void)
{
    clock_type::time_point now = clock_type::now();
    if (device.options.clock == sim_clock_instant) return play_locked(-1);
    if (device.options.clock != sim_clock_realtime) return 0;
    if (!device.open || device.paused || device.bytes_per_second <= 0) {
        // Moving the anchor along keeps time spent closed or paused from being played in a burst
        // later.
        device.anchor = now;
        return 0;
    }
    int64_t rate = (int64_t)device.rate * device.options.realtime_speed;
    int64_t us = std::chrono::duration_cast<std::chrono::microseconds>(now - device.anchor).count();
    int64_t frames = us * rate / 1000000;
    if (frames <= 0) return 0;
    // Advances only by the frames counted, so the rest carries over: 100 us at 44100 Hz is 4
    // frames, worth 90 us, and 10 us stay for the next call. Time passes even when too little is
    // buffered, as in an underrun.
    device.anchor += std::chrono::microseconds(frames * 1000000 / rate);
    return play_locked(frames * device.frame_bytes);
}

void drop_buffered_locked(void)
{
    device.stats.bytes_dropped += device.buffered;
    device.buffered = 0;
    device.read_at = 0;
}

// Blocks the calling thread while a test holds this kind of call.
void hold_if_asked(device_lock& lock, sim_event_kind kind)
{
    if (!device.hold_next || device.hold_kind != kind) return;
    device.hold_next = 0;
    device.holding = 1;
    // The wait gives up the recursive lock one level deep, so the caller must hold it exactly
    // once; other threads can then use the device and release the call. The condition is checked
    // again on every wake-up.
    device.released.wait(lock, [] { return !device.holding; });
}

int room_locked(void)
{
    if (!device.open || device.paused) return 0;  // as the player's outputs answer while paused
    // The override changes only the reported room; op_write still measures the real one.
    if (device.room_override >= 0) return device.room_override;
    return device.capacity - device.buffered;
}

int VQ_HOOK op_open(int rate, int channels, int bits, int buffer_ms, int prebuffer_ms)
{
    device_lock lock(device.mutex);
    // Logged before the checks, so refused opens show too; the last value packs both times, 2000
    // and 500 ms giving 200000500.
    record(ev_open, rate, channels, bits, (int64_t)buffer_ms * 100000 + prebuffer_ms);
    // buffer_ms takes precedence, so a negative latency_ms makes open fail only while buffer_ms is
    // not above 0.
    int latency = device.options.buffer_ms > 0 ? device.options.buffer_ms : device.options.latency_ms;
    if (latency < 0 || device.open || rate < 1000 || rate > 192000 || channels < 1 || channels > 2 ||
        (bits != 8 && bits != 16)) {
        device.stats.open_failures++;
        return latency < 0 ? latency : -1;
    }
    if (device.stats.rate == 0) {
        device.stats.rate = rate;
        device.stats.channels = channels;
        device.stats.bits = bits;
    } else if (device.stats.rate != rate || device.stats.channels != channels || device.stats.bits != bits) {
        device.stats.format_changed = 1;
    }
    // These three come before ms_to_bytes, which reads them: 100 ms of 16-bit stereo at 44100 Hz
    // is a 17640-byte buffer.
    device.rate = rate;
    device.frame_bytes = channels * bits / 8;
    device.bytes_per_second = rate * device.frame_bytes;
    int64_t capacity = device.options.buffer_ms > 0 ? ms_to_bytes(device.options.buffer_ms) : device.options.capacity;
    capacity = capacity / device.frame_bytes * device.frame_bytes;
    if (capacity < device.frame_bytes) capacity = device.frame_bytes;
    if ((int64_t)device.ring.size() < capacity) device.ring.resize((size_t)capacity);
    device.capacity = (int)capacity;
    drop_buffered_locked();
    device.written_since_base = device.played_since_base = 0;
    device.base_ms = 0;
    device.paused = 0;
    device.open = 1;
    device.stats.opens++;
    device.anchor = clock_type::now();
    return latency;
}

void VQ_HOOK op_close(void)
{
    device_lock lock(device.mutex);
    record(ev_close);
    if (!device.open) return;
    // Bytes already due are played first, and only the rest counts as dropped.
    advance_clock_locked();
    drop_buffered_locked();
    device.open = 0;
    device.paused = 0;
    device.stats.closes++;
}

// Takes all of the bytes or none: 0 for an accepted write, 1 for a refused one. The clock runs
// before the room is measured, to free what is due, and again after the copy, so that the instant
// clock plays the new bytes within the same call.
int VQ_HOOK op_write(char* bytes, int count)
{
    device_lock lock(device.mutex);
    hold_if_asked(lock, ev_write);
    device.stats.writes++;
    advance_clock_locked();
    // The test for open also keeps a capacity of 0 away from the modulo below.
    if (device.refuse || !device.open || device.paused || !bytes || count < 0 ||
        count > device.capacity - device.buffered) {
        record(ev_write_refused, count);
        device.stats.refused_writes++;
        return 1;
    }
    // Logged before the counters move, so the event carries the frames accepted before this write.
    record(ev_write, count);
    int at = (device.read_at + device.buffered) % device.capacity;
    int first = count < device.capacity - at ? count : device.capacity - at;
    memcpy(device.ring.data() + at, bytes, (size_t)first);
    memcpy(device.ring.data(), bytes + first, (size_t)(count - first));
    device.buffered += count;
    device.written_since_base += count;
    device.stats.bytes_written += count;
    device.stats.frames_written += count / device.frame_bytes;
    if (device.options.keep_pcm) {
        const int16_t* samples = (const int16_t*)bytes;
        device.pcm.insert(device.pcm.end(), samples, samples + count / 2);
    }
    advance_clock_locked();
    return 0;
}

int VQ_HOOK op_can_write(void)
{
    device_lock lock(device.mutex);
    hold_if_asked(lock, ev_can_write);
    advance_clock_locked();
    int room = room_locked();
    record(ev_can_write, room);
    return room;
}

int VQ_HOOK op_is_playing(void)
{
    device_lock lock(device.mutex);
    advance_clock_locked();
    int playing = device.open && device.buffered > 0;
    record(ev_is_playing, playing);
    return playing;
}

// Returns the previous state. The clock runs first so that time before the change counts under the
// old state, and the anchor restarts so that the paused stretch is not played.
int VQ_HOOK op_pause(int paused)
{
    device_lock lock(device.mutex);
    advance_clock_locked();
    record(ev_pause, paused);
    device.stats.pause_calls++;
    int before = device.paused;
    device.paused = paused ? 1 : 0;
    device.anchor = clock_type::now();
    return before;
}

// Only remembered: the samples go to the sink unscaled.
void VQ_HOOK op_set_volume(int volume)
{
    device_lock lock(device.mutex);
    record(ev_set_volume, volume);
    device.stats.volume = volume;
}

void VQ_HOOK op_set_pan(int pan)
{
    device_lock lock(device.mutex);
    record(ev_set_pan, pan);
    device.stats.pan = pan;
}

// Does not run the clock first, so bytes that fell due since the last call are dropped too. Time
// restarts at time_ms: after a flush to 5000, playing 17640 bytes at 176400 a second gives 5100.
void VQ_HOOK op_flush(int time_ms)
{
    device_lock lock(device.mutex);
    hold_if_asked(lock, ev_flush);
    record(ev_flush, time_ms);
    drop_buffered_locked();
    device.written_since_base = device.played_since_base = 0;
    device.base_ms = time_ms;
    device.stats.flushes++;
    device.stats.last_flush_ms = time_ms;
    device.anchor = clock_type::now();
}

int VQ_HOOK op_output_time(void)
{
    device_lock lock(device.mutex);
    advance_clock_locked();
    int t = clamp_ms(output_time_locked());
    record(ev_output_time, t);
    return t;
}

// The clock stops at INT_MAX: a seek near it plus what follows must not wrap around.
int VQ_HOOK op_written_time(void)
{
    device_lock lock(device.mutex);
    int t = clamp_ms(device.base_ms + bytes_to_ms(device.written_since_base));
    record(ev_written_time, t);
    return t;
}

output_module output_record = {
    0, "simulated output", 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    op_open, op_close, op_write, op_can_write, op_is_playing, op_pause, op_set_volume, op_set_pan,
    op_flush, op_output_time, op_written_time,
};

// The stand-in: the answers of the player's own, each call logged with its member number.
void standin(int member, int64_t a = 0)
{
    int64_t frames = 0;
    int playing = 0;
    sim_output_snapshot(&frames, &playing);
    sim_events_record_at(ev_standin_call, member, a, 0, 0, frames, playing);
}
// The numbers are positions in output_module, open being the tenth entry of the record below; 15,
// pause, is left null there.
int VQ_HOOK standin_open(int rate, int, int, int, int) { standin(10, rate); return 0; }
void VQ_HOOK standin_close(void) { standin(11); }
int VQ_HOOK standin_write(char*, int count) { standin(12, count); return 0; }
int VQ_HOOK standin_can_write(void) { standin(13); return 65536; }
int VQ_HOOK standin_is_playing(void) { standin(14); return 0; }
void VQ_HOOK standin_set_volume(int v) { standin(16, v); }
void VQ_HOOK standin_set_pan(int p) { standin(17, p); }
void VQ_HOOK standin_flush(int t) { standin(18, t); }
int VQ_HOOK standin_output_time(void) { standin(19); return 0; }
int VQ_HOOK standin_written_time(void) { standin(20); return 0; }

output_module standin_record = {
    0, "dummy output", 14000, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    standin_open, standin_close, standin_write, standin_can_write, standin_is_playing,
    nullptr,  // no pause
    standin_set_volume, standin_set_pan, standin_flush, standin_output_time, standin_written_time,
};

}  // namespace

output_module* sim_output_module(void) { return &output_record; }
output_module* sim_output_standin_module(void) { return &standin_record; }

void sim_output_reset(const sim_output_options& options)
{
    device_lock lock(device.mutex);
    device.options = options;
    if (device.options.realtime_speed < 1) device.options.realtime_speed = 1;
    device.read_at = device.buffered = device.capacity = 0;
    device.open = device.paused = 0;
    device.rate = device.frame_bytes = device.bytes_per_second = 0;
    device.written_since_base = device.played_since_base = device.base_ms = 0;
    device.until_ms = options.hold_until_tick ? 0 : -1;
    device.sink_full = 0;
    device.room_override = -1;
    device.refuse = 0;
    device.hold_next = 0;
    device.holding = 0;
    // A call held across the reset wakes up and goes on against the fresh, closed device.
    device.released.notify_all();
    device.pcm.clear();
    device.stats = sim_output_stats();
    device.stats.volume = -1;
    device.stats.pan = -1000;
    device.anchor = clock_type::now();
}

// Sets the limit, then runs the clock. With the manual clock that plays nothing and returns 0, but
// the limit still applies to sim_output_play.
int sim_output_tick(int until_ms)
{
    device_lock lock(device.mutex);
    device.until_ms = until_ms;
    return advance_clock_locked();
}

void sim_output_read_stats(sim_output_stats* out)
{
    device_lock lock(device.mutex);
    *out = device.stats;
}

void sim_output_set_room(int bytes)
{
    device_lock lock(device.mutex);
    device.room_override = bytes;
}

void sim_output_refuse_writes(bool refuse)
{
    device_lock lock(device.mutex);
    device.refuse = refuse;
}

void sim_output_hold_next(sim_event_kind kind)
{
    device_lock lock(device.mutex);
    device.hold_next = 1;
    device.hold_kind = kind;
}

void sim_output_release_held(void)
{
    device_lock lock(device.mutex);
    device.hold_next = 0;
    device.holding = 0;
    device.released.notify_all();
}

bool sim_output_call_is_held(void)
{
    device_lock lock(device.mutex);
    return device.holding;
}

// Goes through the same checks as the clock: plays nothing while closed or paused, or once
// until_ms is reached.
void sim_output_play(int64_t bytes)
{
    device_lock lock(device.mutex);
    play_locked(bytes);
}

std::vector<int16_t> sim_output_pcm(void)
{
    device_lock lock(device.mutex);
    return device.pcm;
}

int64_t sim_output_frames_written(void)
{
    device_lock lock(device.mutex);
    return device.stats.frames_written;
}

bool sim_output_is_open(void)
{
    device_lock lock(device.mutex);
    return device.open;
}

bool sim_output_is_paused(void)
{
    device_lock lock(device.mutex);
    return device.paused;
}

int sim_output_buffered_bytes(void)
{
    device_lock lock(device.mutex);
    return device.buffered;
}

int sim_output_volume(void)
{
    device_lock lock(device.mutex);
    return device.stats.volume;
}

int sim_output_pan(void)
{
    device_lock lock(device.mutex);
    return device.stats.pan;
}

void sim_output_snapshot(int64_t* frames_written, int* playing)
{
    device_lock lock(device.mutex);
    *frames_written = device.stats.frames_written;
    *playing = device.buffered > 0;
}
