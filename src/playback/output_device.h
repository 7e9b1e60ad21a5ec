// The player's output as playback uses it. Every operation may be missing from the record (the
// player swaps in a stand-in without pause for burning and converting), so each call here is
// null-tested and answers what a missing operation means.
#pragma once
#include "base/plugin_record.h"

// An output playback can open: it has open and write.
int output_is_usable(const output_module* out);
void output_close(output_module* out);
// 0 when the bytes were taken, 1 when not (yet).
int output_write(output_module* out, char* bytes, int count);
// Bytes the output takes now; without the operation, writes alone tell.
int output_can_write(output_module* out);
// 1 while the output still plays what it was given; without the operation, it has played it.
int output_is_playing(output_module* out);
void output_pause(output_module* out, int paused);
void output_set_volume(output_module* out, int volume);
void output_set_pan(output_module* out, int pan);
void output_flush(output_module* out, int time_ms);
// Milliseconds played and written; 0 without the operation.
int output_played_ms(output_module* out);
int output_written_ms(output_module* out);
