// The player's converter, as its format converter, CD burner and ReplayGain scan drive an input
// plug-in without extended-read exports (Src/Winamp/OutputPluginAudioStream.cpp): on its own
// worker thread the converter puts a stand-in output into slot 38 and calls play, then reads
// the audio the plug-in writes, while the main thread goes on with the playing file's hooks.
//
// The stand-in, as the player's (the same file): open asks the plug-in for the length with a
// null path (from inside play) and always succeeds; write hands the bytes to the reader and,
// while the reader has no room left, blocks until it asks for more (or the conversion ends);
// can-write answers 65536 while the reader has room and 0 otherwise; pause is missing; flush,
// volume and pan do nothing; the clocks stay at 0; is-playing answers 0. Every call is logged
// as ev_standin_call (a: the operation's member number).
#pragma once
#include "sim_player.h"

// Calls play with the stand-in in slot 38 on the calling thread, then waits, as
// Src/Winamp/OutputPluginAudioStream.cpp does, up to 5000 one-millisecond polls for the
// stand-in's open. 0 when the stand-in is open.
int sim_converter_open(sim_player* player, const char16_t* path);
// Offers the reader's buffer and waits until it is full, the stream ended or timeout_ms passed;
// returns the bytes read.
int sim_converter_read(void* buffer, int bytes, int timeout_ms);
// The conversion's end: a writer still blocked returns, then stop, on the calling thread.
void sim_converter_close(sim_player* player);
// The length the stand-in's open was told (-1000 before any open).
int sim_converter_length_ms(void);
output_module* sim_converter_output(void);
