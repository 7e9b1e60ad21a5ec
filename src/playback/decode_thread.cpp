// The decode thread: one pass renders one block of 576 frames, after serving whatever the
// player's thread has asked for since the last pass.
#include "playback/decode_thread.h"

#include <xmp.h>

#include "host/plugin_record.h"
#include "platform/platform.h"
#include "playback/amiga_filter.h"
#include "playback/decode_session.h"
#include "playback/echo_mixer.h"
#include "playback/playback_state.h"
#include "settings/player_settings.h"

enum {
    idle_wait_ms = 10,
    short_wait_ms = 1,
};

static int stopping(decode_session* session)
{
    return session->stop.load() || playback.stop_flag.load();
}

// play_all is a plain word of the current settings, written on the player's thread; one
// aligned 32-bit read at a time is all the thread needs.
static int play_all_now(void)
{
    return current_settings.play_all.load(std::memory_order_relaxed) != 0;
}

// Writes the current song and length into the playback_state, unless stop_playback has
// given this thread up.
static void publish_song(decode_session* session, int32_t song, int32_t length_ms)
{
    if (!decode_session_enter(session)) return;
    playback.current_song.store(song);
    playback.length_ms.store(length_ms);
    decode_session_leave(session);
}

static void publish_length(decode_session* session, int32_t length_ms)
{
    if (!decode_session_enter(session)) return;
    playback.length_ms.store(length_ms);
    decode_session_leave(session);
}

static void post_to_host(decode_session* session, unsigned message, intptr_t lparam)
{
    if (!decode_session_enter(session)) return;
    void* window = the_plugin.main_window;
    if (window) platform_post_message(window, message, 0, lparam);
    decode_session_leave(session);
}

void post_title_update(void)
{
    void* window = the_plugin.main_window;
    if (window) platform_post_message(window, host_message_title_update, 0, host_title_update_lparam);
}

static int reposition_session(decode_session* session, int32_t song, int32_t offset_ms, int32_t flush_time_ms)
{
    int32_t previous = session->current_song;
    output_module* out = the_plugin.output;
    if (!session->context || !out || session->summary.song_count <= 0) return -1;
    int32_t s = song;
    if (s < 0) s = 0;
    if (s > session->summary.song_count - 1) s = session->summary.song_count - 1;
    session->current_song = s;
    publish_song(session, s, song_length_ms(&session->summary, play_all_now(), s));
    xmp_set_position(session->context, session->summary.song_entry_points[s]);
    xmp_play_buffer(session->context, nullptr, 0, 0);
    if (offset_ms > 0) xmp_seek_time(session->context, offset_ms);
    xmp_play_buffer(session->context, nullptr, 0, 0);
    out->flush(flush_time_ms);
    if (s != previous) post_to_host(session, host_message_title_update, host_title_update_lparam);
    return 0;
}

int reposition(int32_t song, int32_t offset_ms, int32_t flush_time_ms)
{
    // Called on a thread that works on the playback_state's own resources.
    decode_session borrowed;
    decode_session_borrow(&borrowed);
    return reposition_session(&borrowed, song, offset_ms, flush_time_ms);
}

// Where a song begins within the whole file when every song plays in turn. Requests beyond
// the last song play the last one, so they start where it starts.
static int32_t song_start_in_file(const module_summary* summary, int32_t song)
{
    if (song > summary->song_count - 1) song = summary->song_count - 1;
    int64_t start = 0;
    for (int32_t i = 0; i < song; i++) start += summary->song_durations[i];
    return start > INT32_MAX ? INT32_MAX : (int32_t)start;
}

static void serve_song_request(decode_session* session, int32_t song)
{
    int32_t start = play_all_now() ? song_start_in_file(&session->summary, song) : 0;
    reposition_session(session, song, 0, start);
    echo_clear(session->echo);
    amiga_filter_reset(&session->filter);
}

static void serve_seek_request(decode_session* session, int32_t seek_ms)
{
    if (!play_all_now()) {
        reposition_session(session, session->current_song, seek_ms, seek_ms);
    } else {
        // The song the time falls into; the last song takes whatever remains.
        int32_t remaining = seek_ms;
        int32_t i = 0;
        const module_summary* summary = &session->summary;
        while (i < summary->song_count - 1 && remaining >= summary->song_durations[i]) {
            remaining -= summary->song_durations[i];
            i++;
        }
        reposition_session(session, i, remaining, seek_ms);
    }
    echo_clear(session->echo);
    amiga_filter_reset(&session->filter);
}

static void apply_changed_settings(decode_session* session)
{
    player_settings snapshot = copy_current_settings();
    snapshot.separation = separation_for_file(snapshot.separation, session->file_separation);
    apply_player_settings(session->context, &snapshot);
    if (snapshot.amiga_filter && !session->amiga_filter) amiga_filter_reset(&session->filter);
    session->amiga_filter = snapshot.amiga_filter != 0;
    publish_length(session, song_length_ms(&session->summary, snapshot.play_all, session->current_song));
}

// Offers the block to the output in pieces until it is taken or the thread is stopped.
static void write_block(decode_session* session, output_module* out, char* bytes, int32_t count)
{
    int32_t done = 0;
    while (done < count) {
        if (stopping(session)) return;
        int32_t piece = count - done < decode_max_write ? count - done : decode_max_write;
        if (out->write(bytes + done, piece) == 0) {
            done += piece;
        } else {
            platform_sleep_ms(out->can_write() < piece ? idle_wait_ms : short_wait_ms);
        }
    }
}

// The end of the current song: 1 when playback goes on with the next song, 0 when it ends.
static int next_song(decode_session* session)
{
    if (!play_all_now() || session->current_song + 1 >= session->summary.song_count) return 0;
    session->current_song++;
    xmp_set_position(session->context, session->summary.song_entry_points[session->current_song]);
    xmp_play_buffer(session->context, nullptr, 0, 0);
    echo_clear(session->echo);
    if (decode_session_enter(session)) {
        playback.current_song.store(session->current_song);
        decode_session_leave(session);
    }
    post_to_host(session, host_message_title_update, host_title_update_lparam);
    return 1;
}

static void render_until_end(decode_session* session)
{
    // libxmp renders into the start of the block buffer and the echo works there in place;
    // the DSP may then lengthen the block to the buffer's full 1152 frames. No copy needed.
    int16_t output[decode_max_frames_after_dsp * 2];
    while (!stopping(session)) {
        int32_t song_request = -1, seek_request = -1, settings_changed = 0;
        // Plain loads first: most passes find nothing to take and need no exchange.
        if (playback.song_request.load(std::memory_order_relaxed) != -1 ||
            playback.seek_request.load(std::memory_order_relaxed) != -1 ||
            playback.settings_changed.load(std::memory_order_relaxed) != 0) {
            if (!decode_session_enter(session)) return;
            song_request = playback.song_request.exchange(-1);
            seek_request = playback.seek_request.exchange(-1);
            settings_changed = playback.settings_changed.exchange(0);
            decode_session_leave(session);
        }

        if (settings_changed) apply_changed_settings(session);
        if (song_request >= 0) serve_song_request(session, song_request);
        if (seek_request >= 0) serve_seek_request(session, seek_request);

        output_module* out = the_plugin.output;
        if (playback.pause_flag.load() || !out || out->can_write() < decode_room_needed) {
            platform_sleep_ms(idle_wait_ms);
            continue;
        }

        if (xmp_play_buffer(session->context, output, decode_block_bytes, 1) < 0) {
            if (!next_song(session)) return;
            continue;
        }
        echo_process(session->echo, output, decode_block_frames);
        if (session->amiga_filter) amiga_filter_process(&session->filter, output, decode_block_frames);

        int32_t frames = decode_block_frames;
        auto dsp_is_active = the_plugin.dsp_is_active;
        if (dsp_is_active && dsp_is_active()) {
            auto dsp_do_samples = the_plugin.dsp_do_samples;
            if (dsp_do_samples) frames = dsp_do_samples(output, decode_block_frames, 16, 2, 44100);
            if (frames < 0) frames = 0;
            if (frames > decode_max_frames_after_dsp) frames = decode_max_frames_after_dsp;
        }
        // The host's hooks may have held the thread for long; a stopped thread shows and
        // writes nothing more.
        if (stopping(session)) return;

        auto add_pcm_first = the_plugin.add_pcm_first;
        auto add_pcm_second = the_plugin.add_pcm_second;
        if (frames >= decode_block_frames && (add_pcm_first || add_pcm_second)) {
            int timestamp = out->written_time();
            if (add_pcm_first) add_pcm_first(output, 2, 16, timestamp);
            if (add_pcm_second) add_pcm_second(output, 2, 16, timestamp);
        }
        write_block(session, out, (char*)output, frames * 4);
    }
}

static void drain_and_report(decode_session* session)
{
    if (stopping(session)) return;
    output_module* out = the_plugin.output;
    if (!out) return;
    while (out->is_playing()) {
        platform_sleep_ms(idle_wait_ms);
        if (stopping(session)) return;
    }
    if (stopping(session)) return;
    post_to_host(session, host_message_end_of_stream, 0);
}

int decode_thread(void* argument)
{
    decode_session* session = (decode_session*)argument;
    decode_session borrowed;
    if (!session) {
        decode_session_borrow(&borrowed);
        session = &borrowed;
    }
    if (!stopping(session)) {
        render_until_end(session);
        drain_and_report(session);
    }
    decode_session_release(session);
    return 0;
}
