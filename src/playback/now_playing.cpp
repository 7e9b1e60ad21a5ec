/*
 * Copies what the playlist needs out of the shared playback record, and posts song and settings
 * requests for the decode thread. Reads hold the shown lock just for the copy; requests hold the
 * transport lock. A song request takes the shown lock inside the transport lock, as play and stop
 * do, so taking them in reverse order could deadlock.
 */
#include "playback/now_playing.h"

#include <string.h>

#include "base/text16.h"

// Under the shown lock: the player names files without regard to ASCII case.
static bool names_playing_file(const char16_t* path)
{
    // An empty path means nothing plays, so even a null path finds no match.
    if (!playback.path[0]) return false;
    return !path || text16_equal_ignoring_ascii_case(path, playback.path);
}

bool playback_now_playing(const char16_t* path, now_playing* view, char* comment, int comment_capacity)
{
    if (comment && comment_capacity > 0) comment[0] = 0;
    playback_shown_enter();
    bool playing = names_playing_file(path);
    if (playing && view) {
        memcpy(view->path, playback.path, sizeof view->path);
        view->summary = playback.summary;
        // A stop releases the summary under this lock, so its comment pointer must not leave with
        // the copy.
        view->summary.comment = nullptr;
        view->song = playback.current_song.load();
        int32_t length = playback.length_ms.load();
        view->length_ms = length > 0 ? length : -1;
    }
    if (playing && comment && comment_capacity > 0 && playback.summary.comment) {
        // strncpy adds no zero when the text fills the space: with capacity 8, at most seven bytes
        // are copied and the eighth ends them.
        strncpy(comment, playback.summary.comment, (size_t)comment_capacity - 1);
        comment[comment_capacity - 1] = 0;
    }
    playback_shown_leave();
    return playing;
}

bool playback_is_playing_file(const char16_t* path)
{
    if (!path || !path[0]) return false;
    return playback_now_playing(path, nullptr, nullptr, 0);
}

bool playback_stopped_entry(const char16_t* path, char16_t* title, int title_capacity, int32_t* length_ms)
{
    if (!path || !path[0]) return false;
    playback_shown_enter();
    bool known = !playback.path[0] && playback.last_path[0] && text16_equal_ignoring_ascii_case(path, playback.last_path);
    if (known) {
        if (title && title_capacity > 0) text16_copy(title, title_capacity, playback.last_title);
        if (length_ms) *length_ms = playback.last_length_ms;
    }
    playback_shown_leave();
    return known;
}

playback_result playback_request_song(const char16_t* path, int32_t song)
{
    // In song_request -1 means no request, so a negative song cannot be posted.
    if (!path || !path[0] || song < 0) return playback_refused;
    // Under the transport lock: no play or stop can come between the check and the request.
    playback_transport_enter();
    playback_result result = playback_not_playing;
    if (playback_is_playing_file(path)) {
        // Replaces a request not yet taken: the latest song wins.
        playback.song_request.exchange(song);
        result = playback_done;
    }
    playback_transport_leave();
    return result;
}

void playback_note_settings_changed(void)
{
    playback_transport_enter();
    // Raised after all four values are stored; the decode thread takes it before reading them.
    if (playback.thread) playback.settings_changed.exchange(1);
    playback_transport_leave();
}
