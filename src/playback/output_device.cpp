/*
 * Passes each call on to the player's output record and, where the record or the operation is
 * missing, does nothing or returns a fixed answer, so callers need no null tests of their own.
 */
#include "playback/output_device.h"

#include <limits.h>

int output_is_usable(const output_module* out)
{
    return out && out->open && out->write;
}

void output_close(output_module* out)
{
    if (out && out->close) out->close();
}

int output_write(output_module* out, char* bytes, int count)
{
    if (!out || !out->write) return 1;
    // Whatever nonzero value the output returns becomes 1.
    return out->write(bytes, count) == 0 ? 0 : 1;
}

int output_can_write(output_module* out)
{
    if (!out) return 0;
    // INT_MAX passes any check for room, which leaves the result of output_write to hold the
    // writer back.
    return out->can_write ? out->can_write() : INT_MAX;
}

int output_is_playing(output_module* out)
{
    return out && out->is_playing ? (out->is_playing() != 0) : 0;
}

void output_pause(output_module* out, int paused)
{
    if (out && out->pause) out->pause(paused);
}

void output_set_volume(output_module* out, int volume)
{
    if (out && out->set_volume) out->set_volume(volume);
}

void output_set_pan(output_module* out, int pan)
{
    if (out && out->set_pan) out->set_pan(pan);
}

void output_flush(output_module* out, int time_ms)
{
    if (out && out->flush) out->flush(time_ms);
}

int output_played_ms(output_module* out)
{
    return out && out->output_time ? out->output_time() : 0;
}

int output_written_ms(output_module* out)
{
    return out && out->written_time ? out->written_time() : 0;
}
