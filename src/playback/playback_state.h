// The one playing file: its libxmp context, summary, echo, thread, and the flags and
// requests through which the player's threads and the decode thread talk.
//
// The player calls play, stop, pause and seek from more than one thread (its converter plays
// on a worker thread while the main thread goes on), so they run one at a time under the
// transport lock, which may be held while the decode thread is waited for. The decode thread
// never takes it. What the playlist is shown (path, summary, the stopped file's entry) is
// written under the shown lock too, which is held only to copy: a title request never waits
// for a play or a stop.
#pragma once
#include <atomic>
#include <stdint.h>
#include <xmp.h>
#include "base/plugin_record.h"
#include "module/module_loader.h"

struct echo_state;
struct output_module;
struct platform_thread;
struct decode_session;

enum { playback_path_units = 1024, playback_title_units = 2048 };

// How the playback floor answers what is asked of it; what it only tells (what plays, which
// file stopped last) is a question, answered bool.
enum playback_result {
    playback_done,         // it plays; the request is taken
    playback_refused,      // no path, no player's services, no such song number
    playback_not_playing,  // the path is not the file that plays: nothing was asked of it
    playback_not_loaded,   // the file is no module that loads and starts
    playback_no_output,    // the player's output is missing or does not open
    playback_no_thread,    // no decode thread could be started
};

struct playback_state {
    xmp_context context;
    platform_thread* thread;
    // The output play opened for this file; null while none is open. The player may change
    // its record's output during playback, so this one is used until stop closes it.
    std::atomic<output_module*> output;
    std::atomic<int32_t> stop_flag;
    std::atomic<int32_t> pause_flag;
    std::atomic<int32_t> seek_request;
    std::atomic<int32_t> song_request;
    std::atomic<int32_t> settings_changed;
    module_summary summary;
    char16_t path[playback_path_units];
    std::atomic<int32_t> current_song;  // written by the decode thread, read by the player's
    std::atomic<int32_t> length_ms;     // one whole word at a time
    echo_state* echo;
    int32_t volume;
    int32_t pan;
    // What the running decode thread works on (context, echo, a copy of the summary) and
    // shares with stop_playback; null while no thread runs.
    decode_session* session;
    // The playing file's own stereo separation (-4..4, 0 none), kept so that a settings
    // change re-applies the separation scaled the same way; and whether the A500 filter runs.
    int32_t file_separation;
    int32_t amiga_filter;
    // What the player gave the play that runs: stop ends that play's output and visualisation.
    host_services host;
    // Play started the player's visualisation, and stop has not ended it yet.
    int32_t vis_started;
    // The stopped file's entry as the player was last shown it: its path, title and length
    // (-1 unknown), so that its own entry keeps them after the stop.
    char16_t last_path[playback_path_units];
    char16_t last_title[playback_title_units];
    int32_t last_length_ms;
};

extern playback_state playback;

// The locks above; both exist for as long as the library is loaded, and both may be entered
// again by the thread holding them.
void playback_transport_enter(void);
void playback_transport_leave(void);
void playback_shown_enter(void);
void playback_shown_leave(void);

