// The one playing file: its libxmp context, summary, echo, thread, and the flags and
// requests through which the player's thread and the decode thread talk.
#pragma once
#include <atomic>
#include <stdint.h>
#include <xmp.h>
#include "module/module_loader.h"

struct echo_state;
struct output_module;
struct platform_thread;
struct decode_session;

enum { playback_path_units = 1024, playback_title_units = 2048 };

struct playback_state {
    xmp_context context;
    platform_thread* thread;
    // The output play opened for this file; null while none is open. The player may change
    // its record's output during playback, so this one is used until stop closes it.
    output_module* output;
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
    // What the player is shown for the current file after a stop: the last played file's
    // title and length (-1 unknown), asked for with a null path.
    char16_t last_title[playback_title_units];
    int32_t last_length_ms;
};

extern playback_state playback;

