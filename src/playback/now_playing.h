// What the rest of the plug-in may know of the file that plays, and what it may ask of it.
// The playback floor owns the playing file; these are the only ways in from above.
#pragma once
#include <stdint.h>

#include "module/module_loader.h"
#include "playback/playback_state.h"

// A copy of what the player is shown of the playing file.
struct now_playing {
    char16_t path[playback_path_units];
    module_summary summary;  // without its comment
    int32_t song;            // 0-based
    int32_t length_ms;       // > 0, or -1 when unknown
};

// Whether a file plays or is paused and, for a non-null path, whether path names it; then view
// is filled (and the comment, cut to comment_capacity, when asked for).
bool playback_now_playing(const char16_t* path, now_playing* view, char* comment, int comment_capacity);
// Whether path names the file that plays or is paused.
bool playback_is_playing_file(const char16_t* path);
// Whether path names the file stopped last while nothing plays; then the title and length
// (-1 unknown) the player was shown for it.
bool playback_stopped_entry(const char16_t* path, char16_t* title, int title_capacity, int32_t* length_ms);

// Asks the playback of path to play song (0-based): playback_done when its decode thread will
// take it, playback_not_playing when path is not the file that plays, playback_refused for
// no path or a negative song.
playback_result playback_request_song(const char16_t* path, int32_t song);
// The settings changed while a file may play: its decode thread takes them up.
void playback_note_settings_changed(void);
