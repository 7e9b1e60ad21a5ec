// The one playing file. Everything starts at its idle value when the library is loaded.
#include "playback/playback_state.h"

#include "base/thread_lock.h"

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
    {},       // host
    0,        // vis_started
    {},       // last_path
    {},       // last_title
    -1,       // last_length_ms
};

static thread_lock transport_lock;
static thread_lock shown_lock;

// Made when the library is loaded, before the player can call any hook, and never deleted:
// the player calls no hook after quit, and a lock deleted under a late call would be worse.
static int make_locks(void)
{
    thread_lock_init(&transport_lock);
    thread_lock_init(&shown_lock);
    return 1;
}
static const int locks_made = make_locks();

void playback_transport_enter(void) { thread_lock_enter(&transport_lock); }
void playback_transport_leave(void) { thread_lock_leave(&transport_lock); }
void playback_shown_enter(void) { thread_lock_enter(&shown_lock); }
void playback_shown_leave(void) { thread_lock_leave(&shown_lock); }
