// The one playing file's record and its idle values.
#include "playback/playback_state.h"

#include <string.h>

playback_state playback = {
    nullptr, nullptr, 0, {0}, {0}, {-1}, {-1}, {0}, {}, {0}, {0}, {0}, nullptr, 255, 0,
};

void reset_playback_state(void)
{
    playback.context = nullptr;
    playback.thread = nullptr;
    playback.output_open = 0;
    playback.stop_flag.exchange(0);
    playback.pause_flag.exchange(0);
    playback.seek_request.exchange(-1);
    playback.song_request.exchange(-1);
    memset(&playback.summary, 0, sizeof playback.summary);
    memset(playback.path, 0, sizeof playback.path);
    playback.current_song.store(0);
    playback.length_ms.store(0);
    playback.echo = nullptr;
    // volume, pan and settings_changed outlive a playback
}
