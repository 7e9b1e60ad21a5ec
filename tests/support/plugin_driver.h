// Test support: driving the plug-in through the_plugin's slots as the host does, and
// waiting for what the decode thread does in answer.
#pragma once
#include <stdint.h>

#include <string>

#include "support/sim_session.h"
#include "plugin/plugin_entry.h"

// A narrow test path as the UTF-16 path the host hands the plug-in.
std::u16string to_u16(const std::string& path);
int play_file(const std::string& path);  // the play hook with that path, the current entry
int posted(int64_t message);             // messages of that kind posted so far
// Plays the file (a session installed) with its decode thread held in a room query: what is
// asked of the playing file (a song, a settings change) then stays pending where the test can
// see it. sim_output_release_held() lets the thread go on; release it before stopping.
bool play_file_held(const std::string& path);
// Installs a session whose output runs on a manual clock and keeps no audio, plays the file
// held (play_file_held) and, for a song above 0, has it move to that song first: the file
// then plays at that song, held again.
bool play_held_at(const std::string& path, int32_t song);
// Asks for a song of the file at path as the info box does: true when path is the file that
// plays and the decode thread will take the request.
bool request_song(const std::string& path, int32_t song);
// Waits for the end-of-stream message; false when it did not come in time.
bool wait_for_end_of_stream(int timeout_ms);
// Waits until the decode thread has found too little room once more after this call
// (the output must report less than 4608 bytes): it is then idle in its wait, and requests
// posted now are served at the top of its next pass.
bool wait_for_idle_pass(int timeout_ms = 5000);
// Waits for the n-th flush (counting from 1); false when it did not come.
bool wait_for_flushes(int count, int timeout_ms = 5000);
