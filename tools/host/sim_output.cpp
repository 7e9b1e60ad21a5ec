/*
 * Simulates an audio device on one static ring buffer whose played bytes go to a sink. Setup comes
 * first, then open fixes the format and the ring's capacity. A write either goes into the ring or,
 * when not in real time, plays at once as far as the limit from the last tick allows; a tick moves
 * that limit and plays what is buffered. Positions are not stored but computed from a base time
 * plus the bytes counted since, and flush restarts both. Functions ending in _locked expect the
 * caller to hold the lock.
 */
#include "sim_output.h"

#include <string.h>

#include "base/thread_lock.h"

namespace {

struct sim_device {
    thread_lock lock;
    int lock_ready;  // set once, before any other thread exists
    uint8_t ring[sim_output_ring_bytes];  // guarded by lock
    std::atomic<int> read_position;       // changed under lock, with the ring
    std::atomic<int> buffered;            // bytes in the ring
    std::atomic<int> capacity;            // bytes the ring may hold for this open
    std::atomic<int64_t> written_since_base, played_since_base;
    std::atomic<int> base_ms;
    std::atomic<int> is_open, paused;
    std::atomic<int> bytes_per_second, frame_bytes;
    std::atomic<int> volume, pan;
    std::atomic<int> opens, closes, open_failures, flushes, last_flush_ms, writes, refused_writes, pause_calls;
    std::atomic<int> first_rate, first_channels, first_bits, format_changed;
    std::atomic<int64_t> total_written, total_played, total_dropped;
    std::atomic<int> play_until_ms;  // the host's limit for the clock; -1 none
    std::atomic<int> sink_full;
    // Configuration, set before the plug-in starts.
    int buffer_ms;
    int realtime;
    sim_output_sink sink;
    // The clock: the host's thread only.
    int64_t last_tick_ms;
    int64_t carry;  // rate * ms not yet turned into whole frames
    int rate;
};

// Static storage starts as zeros, and the code relies on it: lock_ready 0 makes open refuse before
// setup, and first_rate 0 means that no format has been recorded yet.
sim_device device;

// Rounds down to whole frames so that a sample is never split. At 44100 Hz, 16-bit stereo, 5 ms is
// 882 bytes, which becomes 220 frames or 880 bytes. Before the first open the frame size is 0 and
// so is the result.
int64_t ms_to_bytes(int64_t ms)
{
    int64_t bps = device.bytes_per_second.load();
    int64_t frame = device.frame_bytes.load();
    if (frame < 1) return 0;
    return ms * bps / 1000 / frame * frame;
}

int bytes_to_ms(int64_t bytes)
{
    int64_t bps = device.bytes_per_second.load();
    return bps > 0 ? (int)(bytes * 1000 / bps) : 0;
}

// After a flush to 60000 and 176400 bytes played at 176400 bytes per second, this gives 61000.
int64_t output_time_locked(void)
{
    return device.base_ms.load() + (int64_t)bytes_to_ms(device.played_since_base.load());
}

// Of wanted bytes, how many the device may play now: none while closed or paused, and never
// past the host's limit.
int64_t allowed_locked(int64_t wanted)
{
    // A full sink blocks play until the next setup; opening the device again does not reset it.
    if (!device.is_open.load() || device.paused.load() || device.sink_full.load()) return 0;
    int until = device.play_until_ms.load();
    if (until >= 0) {
        // With the limit at 1500 and the output time at 1000, 500 ms may still play. A flush to a
        // time beyond the limit makes this negative, and nothing plays until a tick raises the
        // limit.
        int64_t left = ms_to_bytes((int64_t)until - output_time_locked());
        if (left < wanted) wanted = left > 0 ? left : 0;
    }
    return wanted;
}

// The sink runs under the lock, so that its bytes keep their order when both threads play.
void play_into_sink_locked(const uint8_t* bytes, int64_t count)
{
    if (count <= 0) return;
    // Without a consume function the bytes are only counted, so the clock still advances. The
    // block on which the sink reports that it is full counts as played too.
    if (device.sink.consume && device.sink.consume(device.sink.context, bytes, (int)count) != 0)
        device.sink_full.store(1);
    device.played_since_base.fetch_add(count);
    device.total_played.fetch_add(count);
}

// Plays up to budget bytes (-1: no budget) of what is buffered.
int play_locked(int64_t budget)
{
    int filled = device.buffered.load();
    int64_t n = allowed_locked(budget < 0 || budget > filled ? filled : budget);
    // Also keeps a device that was never opened, with capacity 0, away from the modulo below.
    if (n <= 0) return 0;
    int capacity = device.capacity.load();
    int at = device.read_position.load();
    // The bytes may wrap round the end of the ring. With capacity 1000, position 900 and n = 250,
    // 100 bytes play from 900 and 150 from 0, and the position becomes 150.
    int first = n < capacity - at ? (int)n : capacity - at;
    play_into_sink_locked(device.ring + at, first);
    play_into_sink_locked(device.ring, n - first);
    device.read_position.store((int)((at + n) % capacity));
    device.buffered.store(filled - (int)n);
    return (int)n;
}

void drop_buffered_locked(void)
{
    device.total_dropped.fetch_add(device.buffered.load());
    device.buffered.store(0);
    device.read_position.store(0);
}

}  // namespace

void sim_output_setup(int buffer_ms, int realtime, sim_output_sink sink)
{
    // A repeated setup must not initialise a lock that may be in use. The counters are not reset
    // either, so the statistics run on.
    if (!device.lock_ready) {
        thread_lock_init(&device.lock);
        device.lock_ready = 1;
    }
    if (buffer_ms <= 0) buffer_ms = sim_output_default_buffer_ms;
    if (buffer_ms < sim_output_min_buffer_ms) buffer_ms = sim_output_min_buffer_ms;
    if (buffer_ms > sim_output_max_buffer_ms) buffer_ms = sim_output_max_buffer_ms;
    device.buffer_ms = buffer_ms;
    device.realtime = realtime;
    device.sink = sink;
    device.volume.store(255);
    device.play_until_ms.store(0);  // still until the host's first tick
    device.sink_full.store(0);
}

int VQ_HOOK sim_output_open(int rate, int channels, int bits, int buffer_ms, int prebuffer_ms)
{
    (void)prebuffer_ms;
    if (!device.lock_ready) return -1;
    if (rate < 1000 || rate > 192000 || channels < 1 || channels > 2 || (bits != 8 && bits != 16)) {
        device.open_failures.fetch_add(1);
        return -1;
    }
    thread_lock_enter(&device.lock);
    if (device.is_open.load()) {  // the player opens one output at a time
        thread_lock_leave(&device.lock);
        device.open_failures.fetch_add(1);
        return -1;
    }
    // The statistics report the first format; a later open with another one only sets the flag.
    if (device.first_rate.load() == 0) {
        device.first_rate.store(rate);
        device.first_channels.store(channels);
        device.first_bits.store(bits);
    } else if (device.first_rate.load() != rate || device.first_channels.load() != channels ||
               device.first_bits.load() != bits) {
        device.format_changed.store(1);
    }
    int ms = buffer_ms > 0 ? buffer_ms : device.buffer_ms;
    if (ms < sim_output_min_buffer_ms) ms = sim_output_min_buffer_ms;
    if (ms > sim_output_max_buffer_ms) ms = sim_output_max_buffer_ms;
    // Both values must be stored before ms_to_bytes computes the capacity from them. 2000 ms at
    // 44100 Hz, 16-bit stereo, gives 352800 bytes.
    device.frame_bytes.store(channels * bits / 8);
    device.bytes_per_second.store(rate * channels * bits / 8);
    device.rate = rate;
    int64_t capacity = ms_to_bytes(ms);
    if (capacity > sim_output_ring_bytes) capacity = sim_output_ring_bytes;
    device.capacity.store((int)capacity);
    drop_buffered_locked();
    device.written_since_base.store(0);
    device.played_since_base.store(0);
    device.base_ms.store(0);
    device.paused.store(0);
    // Set after the rest of the state is ready, because can_write and is_playing read it without
    // the lock.
    device.is_open.store(1);
    device.opens.fetch_add(1);
    // Real time counts from the open, not from the last tick before it, and a carry from an
    // earlier rate would mean nothing at this one.
    device.last_tick_ms = host_now_ms();
    device.carry = 0;
    thread_lock_leave(&device.lock);
    return ms;  // the latency: a full buffer
}

// Base and played count stay, so output_time still answers with the last position. A second close
// changes nothing and is not counted.
void VQ_HOOK sim_output_close(void)
{
    thread_lock_enter(&device.lock);
    if (device.is_open.load()) {
        drop_buffered_locked();
        device.is_open.store(0);
        device.closes.fetch_add(1);
    }
    thread_lock_leave(&device.lock);
}

// Takes the whole block and returns 0, or takes none of it and returns 1. An empty block is
// accepted even while the device is closed.
int VQ_HOOK sim_output_write(char* bytes, int count)
{
    device.writes.fetch_add(1);
    if (count == 0) return 0;
    if (!bytes || count < 0) return 1;
    int refused = 1;
    thread_lock_enter(&device.lock);
    int filled = device.buffered.load();
    int capacity = device.capacity.load();
    if (device.is_open.load() && count <= capacity - filled) {
        device.written_since_base.fetch_add(count);
        device.total_written.fetch_add(count);
        int direct = 0;
        // Only an empty ring allows the short cut; otherwise the new bytes would overtake older
        // ones.
        if (!device.realtime && filled == 0) {
            // Nothing waits ahead of this block: it plays straight from the caller's memory.
            direct = (int)allowed_locked(count);
            play_into_sink_locked((const uint8_t*)bytes, direct);
        }
        int rest = count - direct;
        // The free space starts behind the buffered bytes and may wrap. With capacity 1000,
        // position 900, 50 buffered and 200 to store, 50 go to 950 and 150 to 0.
        int at = (device.read_position.load() + filled) % capacity;
        int first = rest < capacity - at ? rest : capacity - at;
        memcpy(device.ring + at, bytes + direct, (size_t)first);
        memcpy(device.ring, bytes + direct + first, (size_t)(rest - first));
        device.buffered.store(filled + rest);
        if (!device.realtime) play_locked(-1);
        refused = 0;
    }
    thread_lock_leave(&device.lock);
    if (refused) device.refused_writes.fetch_add(1);
    return refused;
}

// Read without the lock: a tick that plays in between only frees more room, so the decode thread
// is told too little at worst.
int VQ_HOOK sim_output_can_write(void)
{
    if (!device.is_open.load()) return 0;
    return device.capacity.load() - device.buffered.load();
}

int VQ_HOOK sim_output_is_playing(void) { return device.is_open.load() && device.buffered.load() > 0; }

// Returns the state before the call, with any nonzero request stored as 1.
int VQ_HOOK sim_output_pause(int paused)
{
    device.pause_calls.fetch_add(1);
    int before = device.paused.exchange(paused ? 1 : 0);
    return before;
}

// Volume and pan are kept for the statistics only; the bytes sent to the sink are not scaled.
void VQ_HOOK sim_output_set_volume(int volume) { device.volume.store(volume); }
void VQ_HOOK sim_output_set_pan(int pan) { device.pan.store(pan); }

// With both counts at 0, output time and written time both read time_ms until new bytes arrive.
void VQ_HOOK sim_output_flush(int time_ms)
{
    thread_lock_enter(&device.lock);
    drop_buffered_locked();
    device.written_since_base.store(0);
    device.played_since_base.store(0);
    device.base_ms.store(time_ms);
    device.last_flush_ms.store(time_ms);
    device.flushes.fetch_add(1);
    thread_lock_leave(&device.lock);
}

int VQ_HOOK sim_output_output_time(void)
{
    thread_lock_enter(&device.lock);  // base and count change together in flush
    int64_t t = output_time_locked();
    thread_lock_leave(&device.lock);
    return (int)t;
}

// Runs ahead of output_time by what is buffered: 88200 bytes at 176400 per second is 500 ms.
int VQ_HOOK sim_output_written_time(void)
{
    thread_lock_enter(&device.lock);
    int t = device.base_ms.load() + bytes_to_ms(device.written_since_base.load());
    thread_lock_leave(&device.lock);
    return t;
}

int sim_output_tick(int until_ms)
{
    int64_t now = host_now_ms();
    int64_t elapsed = now - device.last_tick_ms;
    // Updated even while paused or closed, so that time spent there is not played in a burst
    // afterwards.
    device.last_tick_ms = now;
    device.play_until_ms.store(until_ms);
    if (!device.is_open.load() || device.paused.load()) {
        device.carry = 0;
        return 0;
    }
    int64_t budget = -1;  // everything the limit allows
    if (device.realtime) {
        // The remainder is carried so that no fraction of a frame is lost. At 11025 Hz, 10 ms
        // gives 110250, so 110 frames and a carry of 250; every fourth such tick plays 111. Whole
        // frames that the ring or the limit cannot supply are not made up later.
        int64_t due = elapsed * device.rate + device.carry;
        device.carry = due % 1000;
        budget = due / 1000 * device.frame_bytes.load();
    }
    thread_lock_enter(&device.lock);
    int played = play_locked(budget);
    thread_lock_leave(&device.lock);
    return played;
}

// Each value is loaded on its own without the lock, so they agree with each other only when
// nothing is playing or writing. Then bytes written equal bytes played, dropped and still
// buffered.
void sim_output_read_stats(sim_output_stats* out)
{
    out->opens = device.opens.load();
    out->closes = device.closes.load();
    out->open_failures = device.open_failures.load();
    out->flushes = device.flushes.load();
    out->last_flush_ms = device.last_flush_ms.load();
    out->writes = device.writes.load();
    out->refused_writes = device.refused_writes.load();
    out->pause_calls = device.pause_calls.load();
    out->rate = device.first_rate.load();
    out->channels = device.first_channels.load();
    out->bits = device.first_bits.load();
    out->format_changed = device.format_changed.load();
    out->volume = device.volume.load();
    out->pan = device.pan.load();
    out->bytes_written = device.total_written.load();
    out->bytes_played = device.total_played.load();
    out->bytes_dropped = device.total_dropped.load();
}

int sim_output_is_open(void) { return device.is_open.load(); }
int sim_output_is_paused(void) { return device.paused.load(); }
int sim_output_buffered_bytes(void) { return device.buffered.load(); }

output_module* sim_output_module(void)
{
    // The entries are matched by position, so they must keep the field order of output_module.
    static output_module record = {
        0, nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
        sim_output_open,
        sim_output_close,
        sim_output_write,
        sim_output_can_write,
        sim_output_is_playing,
        sim_output_pause,
        sim_output_set_volume,
        sim_output_set_pan,
        sim_output_flush,
        sim_output_output_time,
        sim_output_written_time,
    };
    return &record;
}
