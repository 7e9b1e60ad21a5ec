// The converter and its stand-in output, following Src/Winamp/OutputPluginAudioStream.cpp
// (see sim_converter.h for each behaviour).
#include "sim_converter.h"

#include <string.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "sim_events.h"

namespace {

struct converter_state {
    std::mutex mutex;
    std::condition_variable changed;
    sim_in_module* record;
    char* buffer;        // the reader's, while it waits
    int room;            // bytes the reader can still take
    int64_t reads;       // readers so far: a blocked writer goes on when this moves
    bool playing;        // the stand-in is open and no end was written
    bool killed;         // the conversion ended
    int length_ms;
};

converter_state converter;

// Logs the operation's number in a and one argument, such as the rate or byte count, in b.
void log_call(int member, int64_t a = 0) { sim_events_record(ev_standin_call, member, a); }

int VQ_HOOK stream_open(int rate, int, int, int, int)
{
    log_call(10, rate);
    // The player sizes the conversion by the length of the file the plug-in now plays.
    int length = -1000;
    sim_in_module* record = converter.record;
    if (record && record->describe_file) record->describe_file(nullptr, nullptr, &length);
    std::lock_guard<std::mutex> hold(converter.mutex);
    converter.length_ms = length;
    converter.playing = true;
    converter.changed.notify_all();
    return 0;
}

void VQ_HOOK stream_close(void)
{
    log_call(11);
    std::lock_guard<std::mutex> hold(converter.mutex);
    converter.playing = false;
    converter.changed.notify_all();
}

int VQ_HOOK stream_write(char* bytes, int count)
{
    log_call(12, count);
    std::unique_lock<std::mutex> hold(converter.mutex);
    // A null pointer marks the end of the stream: the waiting reader wakes and returns what it has
    // so far.
    if (!bytes) {
        converter.playing = false;
        converter.changed.notify_all();
        return 0;
    }
    // A write of 1500 bytes against a read of 1000 copies 1000, wakes the reader and waits; the
    // next read of 1000 takes the other 500 and keeps room for 500 more. With no read pending, n
    // is 0 and the writer goes straight to the wait.
    while (count > 0) {
        int n = converter.room < count ? converter.room : count;
        if (n > 0 && converter.buffer) {
            memcpy(converter.buffer, bytes, (size_t)n);
            converter.buffer += n;
        }
        converter.room -= n;
        bytes += n;
        count -= n;
        if (converter.room == 0) converter.changed.notify_all();
        if (count == 0) break;
        // More than the reader had room for: wait for its next read, or the end.
        int64_t seen = converter.reads;
        // Waits on the count of reads, not on room, because a reader that leaves sets room to 0
        // itself. If that read has already timed out, the loop finds no room and waits again.
        converter.changed.wait(hold, [seen] { return converter.killed || converter.reads != seen; });
        // Drops the rest of the block, so that the plug-in's thread can get away and stop.
        if (converter.killed) return 0;
    }
    return 0;
}

int VQ_HOOK stream_can_write(void)
{
    log_call(13);
    std::lock_guard<std::mutex> hold(converter.mutex);
    // The answer does not shrink with the room left; a larger write blocks in stream_write
    // instead.
    return converter.room > 0 ? 65536 : 0;
}

int VQ_HOOK stream_is_playing(void) { log_call(14); return 0; }
void VQ_HOOK stream_set_volume(int v) { log_call(16, v); }
void VQ_HOOK stream_set_pan(int p) { log_call(17, p); }
void VQ_HOOK stream_flush(int t) { log_call(18, t); }
int VQ_HOOK stream_output_time(void) { log_call(19); return 0; }
int VQ_HOOK stream_written_time(void) { log_call(20); return 0; }

// Filled by position, so the entries must keep the order of output_module's members.
output_module stream_record = {
    0, "dummy output", 14000, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    stream_open, stream_close, stream_write, stream_can_write, stream_is_playing,
    nullptr,  // no pause
    stream_set_volume, stream_set_pan, stream_flush, stream_output_time, stream_written_time,
};

}  // namespace

output_module* sim_converter_output(void) { return &stream_record; }

int sim_converter_open(sim_player* player, const char16_t* path)
{
    {
        // Reset before play, since the plug-in may open the output from inside it and set playing.
        // The lock ends with this block because stream_open takes it too.
        std::lock_guard<std::mutex> hold(converter.mutex);
        converter.record = player->record;
        converter.buffer = nullptr;
        converter.room = 0;
        converter.playing = false;
        converter.killed = false;
        converter.length_ms = -1000;
    }
    player->record->output = &stream_record;
    if (player->record->play(path) != 0) return -1;
    for (int polls = 0; polls < 5000; polls++) {
        {
            std::lock_guard<std::mutex> hold(converter.mutex);
            if (converter.playing) return 0;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return -1;
}

int sim_converter_read(void* buffer, int bytes, int timeout_ms)
{
    std::unique_lock<std::mutex> hold(converter.mutex);
    converter.buffer = (char*)buffer;
    converter.room = bytes;
    // Releases a writer blocked on the previous read. The buffer has to stay valid until this
    // function returns.
    converter.reads++;
    converter.changed.notify_all();
    converter.changed.wait_for(hold, std::chrono::milliseconds(timeout_ms),
                               [] { return converter.room == 0 || !converter.playing || converter.killed; });
    // With 4096 bytes offered and 1096 still free, 3000 were read. A result of 0 can mean the end
    // or just a timeout.
    int read = bytes - converter.room;
    // Cleared under the lock, so a later write cannot reach the caller's buffer.
    converter.buffer = nullptr;
    converter.room = 0;
    return read;
}

void sim_converter_close(sim_player* player)
{
    {
        std::lock_guard<std::mutex> hold(converter.mutex);
        // Must come before stop: a plug-in that waits for its playing thread there would hang
        // while that thread is blocked in stream_write. The lock is released first, as stop may
        // lead to stream_close.
        converter.killed = true;
        converter.changed.notify_all();
    }
    player->record->stop();
}

int sim_converter_length_ms(void)
{
    std::lock_guard<std::mutex> hold(converter.mutex);
    return converter.length_ms;
}
