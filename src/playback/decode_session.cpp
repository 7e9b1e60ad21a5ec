/*
 * Builds the record a decode thread works from and runs the two atomics that let the thread and
 * stop_playback part in either order. Context and echo are copied as pointers, and the last
 * release frees what they point to. Detaching succeeds only from the attached state, so it never
 * cuts a write short.
 */
#include "playback/decode_session.h"

#include <new>
#include <string.h>

#include "platform/platform.h"
#include "playback/echo_mixer.h"
#include "playback/playback_state.h"
#include "settings/player_settings.h"

// The record comes from a plain new, so a field added to decode_session needs its first value
// here.
static void fill_from_playback(decode_session* session)
{
    session->context = playback.context;
    session->echo = playback.echo;
    session->output = playback.output;
    session->host = playback.host;
    session->summary = playback.summary;
    session->summary.comment = nullptr;  // the comment stays the playback's alone
    session->current_song = playback.current_song.load();
    session->play_all = current_play_all() != 0;
    session->file_separation = playback.file_separation;
    session->amiga_filter = playback.amiga_filter;
    amiga_filter_reset(&session->filter);
    session->stop.store(0);
    session->attachment.store(session_attached);
}

decode_session* decode_session_create(void)
{
    decode_session* session = new (std::nothrow) decode_session;
    if (!session) return nullptr;
    fill_from_playback(session);
    session->holders.store(2);
    return session;
}

void decode_session_release(decode_session* session)
{
    if (!session) return;
    // fetch_sub returns the count before the drop: the first of two holders sees 2 and leaves, the
    // second sees 1 and frees.
    if (session->holders.fetch_sub(1) != 1) return;
    if (session->context) xmp_free_context(session->context);  // ends the player, releases the module
    echo_destroy(&session->echo);
    delete session;
}

int decode_session_enter(decode_session* session)
{
    int32_t expected = session_attached;
    return session->attachment.compare_exchange_strong(expected, session_writing) ? 1 : 0;
}

void decode_session_leave(decode_session* session)
{
    int32_t expected = session_writing;
    session->attachment.compare_exchange_strong(expected, session_attached);
}

void decode_session_detach(decode_session* session)
{
    if (!session) return;
    for (;;) {
        int32_t expected = session_attached;
        if (session->attachment.compare_exchange_strong(expected, session_detached)) return;
        // The failed exchange has put the state it found into expected, so a repeated detach ends
        // here.
        if (expected == session_detached) return;
        platform_sleep_ms(1);  // a write into the playback_state is under way; it is short
    }
}
