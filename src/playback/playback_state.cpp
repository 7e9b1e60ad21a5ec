// The one playing file. Everything starts at its idle value when the library is loaded.
#include "playback/playback_state.h"

#include <string.h>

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

void reset_playback_state(void)
{
    playback.context = nullptr;
    playback.thread = nullptr;
    playback.output = nullptr;
    playback.stop_flag.exchange(0);
    playback.pause_flag.exchange(0);
    playback.seek_request.exchange(-1);
    playback.song_request.exchange(-1);
    memset(&playback.summary, 0, sizeof playback.summary);
    memset(playback.path, 0, sizeof playback.path);
    playback.current_song.store(0);
    playback.length_ms.store(0);
    playback.echo = nullptr;
    playback.session = nullptr;
    playback.file_separation = 0;
    playback.amiga_filter = 0;
    playback.last_title[0] = 0;
    playback.last_length_ms = -1;
}
