// The decode thread: one pass renders one block of 576 frames, after serving whatever the
// player's thread has asked for since the last pass.
#include "playback/decode_thread.h"

#include <xmp.h>

#include "base/output_format.h"
#include "base/plugin_record.h"
#include "platform/platform.h"
#include "playback/amiga_filter.h"
#include "playback/decode_session.h"
#include "playback/echo_mixer.h"
#include "playback/output_device.h"
#include "playback/playback_state.h"
#include "settings/player_settings.h"

enum {
    idle_wait_ms = 10,
    short_wait_ms = 1,
};

static int stop_requested(decode_session* session)
{
    return session->stop.load() || playback.stop_flag.load();
}

// play_all is one word of the current settings, written on the player's thread; one read
// at a time is all the thread needs.
static int play_all_now(void)
{
    return current_play_all() != 0;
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
    if (stop_requested(session) || !decode_session_enter(session)) return;
    void* window = session->host.main_window;
    if (window) platform_post_message(window, message, 0, lparam);
    decode_session_leave(session);
}

// Where the order that xmp_seek_time picks for target_ms starts, in whole ms: the least time
// that still picks it (the orders before it start earlier, those after it later than the
// target). Asked of xmp_seek_time alone, which every libxmp release answers the same way.
static int32_t order_start_ms(xmp_context context, int32_t target_ms)
{
    int order = xmp_seek_time(context, target_ms);
    int32_t low = 0, high = target_ms;
    while (low < high) {
        int32_t middle = low + (high - low) / 2;
        if (xmp_seek_time(context, middle) == order) high = middle;
        else low = middle + 1;
    }
    return low;
}

// Renders and throws away the given number of frames; stops early at the song's end, which
// the next render then reports again, and at a stop: a long order must not outlast its wait.
static void drop_frames(decode_session* session, int64_t frames)
{
    int16_t scrap[decode_block_frames * 2];
    while (frames > 0 && !stop_requested(session)) {
        int32_t n = frames < decode_block_frames ? (int32_t)frames : decode_block_frames;
        if (xmp_play_buffer(session->context, scrap, n * 4, 1) < 0) return;
        frames -= n;
    }
}

// Moves libxmp to offset_ms within the current song: xmp_seek_time lands on the start of the
// order holding that time, and the frames up to it are rendered and dropped. Both steps count
// on libxmp's clock, which runs ahead of the rendered audio (each tick's frame count is cut
// to a whole frame), so the seek lands early against a full rendering by up to a frame per
// tick: 34 ms at 61 s, 181 ms at 150 s in real modules. Landing on the rendering's
// frame means rendering from the song's start, 50-120 ms a seek; libxmp's clock costs ~3-14 ms.
static void seek_exactly(decode_session* session, int32_t offset_ms)
{
    int32_t order_start = order_start_ms(session->context, offset_ms);
    xmp_seek_time(session->context, offset_ms);
    xmp_play_buffer(session->context, nullptr, 0, 0);
    drop_frames(session, (int64_t)(offset_ms - order_start) * output_rate_hz / 1000);
}

static int reposition_session(decode_session* session, int32_t song, int32_t offset_ms, int32_t flush_time_ms)
{
    int32_t previous = session->current_song;
    output_module* out = session->output;
    if (!session->context || !out || session->summary.song_count <= 0) return -1;
    int32_t s = song;
    if (s < 0) s = 0;
    if (s > session->summary.song_count - 1) s = session->summary.song_count - 1;
    session->current_song = s;
    publish_song(session, s, song_length_ms(&session->summary, play_all_now(), s));
    xmp_set_position(session->context, session->summary.song_entry_points[s]);
    xmp_play_buffer(session->context, nullptr, 0, 0);
    if (offset_ms > 0) seek_exactly(session, offset_ms);
    else xmp_play_buffer(session->context, nullptr, 0, 0);
    if (stop_requested(session)) return 0;
    output_flush(out, flush_time_ms);
    if (s != previous) post_to_host(session, host_message_title_update, host_title_update_lparam);
    return 0;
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

// The song a time within the whole file falls into, and the time within that song; the
// last song takes whatever remains.
static int32_t song_at_file_time(const module_summary* summary, int32_t time_ms, int32_t* offset_ms)
{
    int32_t remaining = time_ms;
    int32_t i = 0;
    while (i < summary->song_count - 1 && remaining >= summary->song_durations[i]) {
        remaining -= summary->song_durations[i];
        i++;
    }
    *offset_ms = remaining;
    return i;
}

// A jump to a new place: the echo and the filter hold nothing of what played before it.
static void start_effects_afresh(decode_session* session)
{
    echo_clear(session->echo);
    amiga_filter_reset(&session->filter);
}

static void serve_song_request(decode_session* session, int32_t song)
{
    int32_t start = play_all_now() ? song_start_in_file(&session->summary, song) : 0;
    reposition_session(session, song, 0, start);
    start_effects_afresh(session);
}

// Returns 1 when playback moved. A time past a known end plays the end, so the clock never
// shows more than the length; once the end has been reached, a seek there moves nothing. A
// length of 0 is not known: the seek goes where it was asked.
static int serve_seek_request(decode_session* session, int32_t seek_ms, int at_end)
{
    int play_all = play_all_now();
    int32_t length = song_length_ms(&session->summary, play_all, session->current_song);
    if (length > 0 && seek_ms >= length) {
        if (at_end) return 0;
        seek_ms = length;
    }
    if (!play_all) {
        reposition_session(session, session->current_song, seek_ms, seek_ms);
    } else {
        int32_t offset = 0;
        int32_t song = song_at_file_time(&session->summary, seek_ms, &offset);
        reposition_session(session, song, offset, seek_ms);
    }
    start_effects_afresh(session);
    return 1;
}

// "Play every song" changed: the clock moves to where the listener is, counted the new way
// (within the whole file, or within the song alone), and playback goes on from there.
static void reclock_for_play_all(decode_session* session, int was_play_all)
{
    output_module* out = session->output;
    if (!out) return;
    int32_t heard = output_played_ms(out);
    if (stop_requested(session)) return;
    if (heard < 0) heard = 0;
    int32_t song = session->current_song, offset = heard;
    if (was_play_all) song = song_at_file_time(&session->summary, heard, &offset);
    int32_t duration = song < session->summary.song_count ? session->summary.song_durations[song] : 0;
    if (duration > 0 && offset > duration) offset = duration;
    int64_t clock = was_play_all ? offset : (int64_t)song_start_in_file(&session->summary, song) + offset;
    if (clock > INT32_MAX) clock = INT32_MAX;
    reposition_session(session, song, offset, (int32_t)clock);
    start_effects_afresh(session);
}

// Returns 1 when playback moved to a new place (the clock was reset).
static int apply_changed_settings(decode_session* session)
{
    player_settings snapshot = copy_current_settings();
    snapshot.separation = separation_for_file(snapshot.separation, session->file_separation);
    apply_player_settings(session->context, &snapshot);
    if (snapshot.amiga_filter && !session->amiga_filter) amiga_filter_reset(&session->filter);
    session->amiga_filter = snapshot.amiga_filter != 0;
    publish_length(session, song_length_ms(&session->summary, snapshot.play_all, session->current_song));
    int was_play_all = session->play_all;
    session->play_all = snapshot.play_all != 0;
    if (session->play_all == was_play_all) return 0;
    reclock_for_play_all(session, was_play_all);
    return 1;
}

// Takes and serves what the player's thread has asked for. Returns 1 when playback moved
// to a new place, 0 when it did not, -1 when stop_playback has given this thread up. at_end:
// the last song has been rendered to its end.
static int serve_requests(decode_session* session, int at_end)
{
    // Plain loads first: most passes find nothing to take and need no exchange.
    if (playback.song_request.load(std::memory_order_relaxed) == -1 &&
        playback.seek_request.load(std::memory_order_relaxed) == -1 &&
        playback.settings_changed.load(std::memory_order_relaxed) == 0)
        return 0;
    if (!decode_session_enter(session)) return -1;
    int32_t song_request = playback.song_request.exchange(-1);
    int32_t seek_request = playback.seek_request.exchange(-1);
    int32_t settings_changed = playback.settings_changed.exchange(0);
    decode_session_leave(session);

    int moved = 0;
    if (settings_changed) moved |= apply_changed_settings(session);
    if (song_request >= 0 && !stop_requested(session)) serve_song_request(session, song_request), moved = 1;
    if (seek_request >= 0 && !stop_requested(session)) moved |= serve_seek_request(session, seek_request, at_end && !moved);
    return moved;
}

// Offers the block to the output in pieces until it is taken or the thread is stopped.
static void write_block(decode_session* session, output_module* out, char* bytes, int32_t count)
{
    int32_t done = 0;
    while (done < count) {
        if (stop_requested(session)) return;
        int32_t piece = count - done < decode_max_write ? count - done : decode_max_write;
        if (output_write(out, bytes + done, piece) == 0) {
            done += piece;
            continue;
        }
        if (stop_requested(session)) return;
        int32_t room = output_can_write(out);
        if (stop_requested(session)) return;
        platform_sleep_ms(room < piece ? idle_wait_ms : short_wait_ms);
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

// Runs the block through the echo, the A500 filter, the host's DSP and visualisation, and
// writes it. Every
// host call may hold the thread for long: a stopped thread makes no further one.
static void deliver_block(decode_session* session, output_module* out, int16_t* output)
{
    echo_process(session->echo, output, decode_block_frames);
    if (session->amiga_filter) amiga_filter_process(&session->filter, output, decode_block_frames);

    int32_t frames = decode_block_frames;
    auto dsp_is_active = session->host.dsp_is_active;
    if (dsp_is_active) {
        int active = dsp_is_active();
        if (stop_requested(session)) return;
        auto dsp_do_samples = session->host.dsp_do_samples;
        if (active && dsp_do_samples) {
            frames = dsp_do_samples(output, decode_block_frames, output_bits, output_channels, output_rate_hz);
            if (stop_requested(session)) return;
        }
        if (frames < 0) frames = 0;
        if (frames > decode_max_frames_after_dsp) frames = decode_max_frames_after_dsp;
    }

    auto add_pcm_first = session->host.add_pcm_first;
    auto add_pcm_second = session->host.add_pcm_second;
    if (frames >= decode_block_frames && (add_pcm_first || add_pcm_second)) {
        int timestamp = output_written_ms(out);
        if (stop_requested(session)) return;
        if (add_pcm_first) add_pcm_first(output, output_channels, output_bits, timestamp);
        if (stop_requested(session)) return;
        if (add_pcm_second) add_pcm_second(output, output_channels, output_bits, timestamp);
    }
    write_block(session, out, (char*)output, frames * 4);
}

// Once the last song is rendered: posts the end-of-stream message when the output has
// played everything, once per end reached. Returns 1 when it was posted now.
static int report_end(decode_session* session, output_module* out)
{
    if (!out) return 0;
    int playing = output_is_playing(out);
    if (stop_requested(session) || playing) return 0;
    post_to_host(session, host_message_end_of_stream, 0);
    return 1;
}

// Renders until stopped. At the end of the last song it waits for the output to drain and
// reports the end, and it goes on serving requests: a seek or a song chosen during the
// drain or after the end starts rendering again from there.
static void play_until_stopped(decode_session* session)
{
    // libxmp renders into the start of the block buffer and the echo works there in place;
    // the DSP may then lengthen the block to the buffer's full 1152 frames. No copy needed.
    int16_t output[decode_max_frames_after_dsp * 2];
    int rendered_all = 0;  // the last song has ended
    int reported = 0;      // that end was posted, and nothing has been rendered since
    while (!stop_requested(session)) {
        int moved = serve_requests(session, rendered_all);
        if (moved < 0 || stop_requested(session)) return;
        // A move that lands on the end again renders nothing: the end it reaches is the one
        // already posted.
        if (moved) rendered_all = 0;

        output_module* out = session->output;
        if (rendered_all) {
            if (!reported) reported = report_end(session, out);
            platform_sleep_ms(idle_wait_ms);
            continue;
        }
        if (playback.pause_flag.load() || !out) {
            platform_sleep_ms(idle_wait_ms);
            continue;
        }
        int32_t room = output_can_write(out);
        if (stop_requested(session)) return;
        if (room < decode_room_needed) {
            platform_sleep_ms(idle_wait_ms);
            continue;
        }
        if (xmp_play_buffer(session->context, output, decode_block_bytes, 1) < 0) {
            if (!next_song(session)) rendered_all = 1;
            continue;
        }
        reported = 0;
        deliver_block(session, out, output);
    }
}

int decode_thread(void* argument)
{
    decode_session* session = (decode_session*)argument;
    if (!session) return 0;
    if (!stop_requested(session)) play_until_stopped(session);
    decode_session_release(session);
    return 0;
}
