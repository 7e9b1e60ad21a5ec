// The one playing file. Everything starts at its idle value when the library is loaded.
#include "playback/playback_state.h"

playback_state playback = {
    nullptr,  // context
    nullptr,  // thread
    nullptr,  // output
    {0},      // stop_flag
    {0},      // pause_flag
    {-1},     // seek_request
    {-1},     // song_request
    {0},      // settings_changed
    {},       // summary
    {},       // path
    {0},      // current_song
    {0},      // length_ms
    nullptr,  // echo
    255,      // volume
    0,        // pan
    nullptr,  // session
    0,        // file_separation
    0,        // amiga_filter
    {},       // last_title
    -1,       // last_length_ms
};
