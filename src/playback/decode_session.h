// What one decode thread works on: its own context, echo and copy of the summary, and the
// handshake with stop_playback. A thread that outlives stop_playback's wait keeps all of it
// and frees it itself when it ends, so nothing it can still touch is released or reused by
// the next playback.
#pragma once
#include <atomic>
#include <stdint.h>
#include <xmp.h>

#include "base/plugin_record.h"
#include "module/module_loader.h"
#include "playback/amiga_filter.h"

struct echo_state;
struct output_module;

enum {
    session_attached = 0,  // the thread may write into the playback_state
    session_writing = 1,   // it is doing so right now (no blocking call inside)
    session_detached = 2,  // stop_playback gave up waiting: the playback_state is not its own
};

struct decode_session {
    xmp_context context;
    echo_state* echo;
    output_module* output;   // the output play opened, whatever the player's record holds now
    host_services host;      // what the player gave the play that started this thread
    module_summary summary;  // copy of the playback's summary, without the comment
    int32_t current_song;    // the thread's own count; published to the playback_state
    int32_t play_all;        // the "play every song" the clock counts by, as last taken
    int32_t file_separation;  // the file's own stereo separation, as play found it
    int32_t amiga_filter;     // 1 while the A500 filter runs over the blocks
    amiga_filter_state filter;
    std::atomic<int32_t> stop;
    std::atomic<int32_t> attachment;  // session_attached, _writing or _detached
    std::atomic<int32_t> holders;     // the thread and stop_playback; the last one frees
};

// A session for a new thread over the playback_state's context, echo and summary; null when
// memory runs out. It has two holders: the thread and stop_playback.
decode_session* decode_session_create(void);
// Drops one holder; the last one frees the context and echo still held, and the record.
void decode_session_release(decode_session* session);
// Brackets every write of the thread into the playback_state. Enter returns 0 once the
// session has been detached: the thread must then leave the playback_state alone.
int decode_session_enter(decode_session* session);
void decode_session_leave(decode_session* session);
// Called by stop_playback after a wait that timed out: waits for a write in progress to end
// and detaches the session for good.
void decode_session_detach(decode_session* session);
