// Building a playback from a file, and tearing it down again.
#include "playback/play_stop.h"

#include <string.h>
#include <xmp.h>

#include "base/output_format.h"
#include "base/text16.h"
#include "module/file_info.h"
#include "module/med_header.h"
#include "module/module_loader.h"
#include "platform/platform.h"
#include "playback/decode_session.h"
#include "playback/decode_thread.h"
#include "playback/echo_mixer.h"
#include "playback/output_device.h"
#include "playback/playback_state.h"
#include "settings/player_settings.h"

// How long a stop waits for the decode thread to end before it gives the thread up.
enum { stop_wait_ms = 10000 };

// OctaMED's hard Amiga panning: tracks 1-4 go left, right, right, left, and so on.
static void apply_hard_pan(xmp_context context)
{
    static const int amiga_pans[4] = {0, 255, 255, 0};
    xmp_module_info info;
    memset(&info, 0, sizeof info);
    xmp_get_module_info(context, &info);
    if (!info.mod) return;
    for (int i = 0; i < info.mod->chn && i < XMP_MAX_CHANNELS; i++) info.mod->xxc[i].pan = amiga_pans[i % 4];
}

static int wants_hard_pan(const med_mix_info* mix)
{
    return mix->echo_type == 2 && (mix->has_track_pans == 0 || (mix->mmd_version < 3 && mix->free_pan == 0));
}

// The file's own stereo separation where it counts: only with an echo mode set, and only -4..4.
static int32_t file_separation_of(const med_mix_info* mix)
{
    int32_t s = mix->stereo_separation;
    if (mix->echo_type == 0 || s < -4 || s > 4) return 0;
    return s;
}

static void stop_locked(void);

// Shows the file as the one that plays: from here on a title request for it (the player's
// converter asks from inside the output's open) is answered from this playback.
static void show_as_playing(const char16_t* path)
{
    playback_shown_enter();
    text16_copy(playback.path, playback_path_units, path);
    playback_shown_leave();
}

// Loads the file and starts libxmp and the echo for it. What it took is in the playback, also
// when it fails, for stop_locked to release.
static playback_result load_for_playing(const char16_t* path, player_settings* snapshot)
{
    playback.context = xmp_create_context();
    if (!playback.context) return playback_not_loaded;
    if (load_module(playback.context, path, snapshot, 0) != load_ok) return playback_not_loaded;
    if (build_module_summary(playback.context, &playback.summary) != load_ok) return playback_not_loaded;
    int32_t length = first_song_length_ms(playback.context, &playback.summary, snapshot->play_all);

    med_mix_info mix = {0, 0, 0, 0, 1, 0, 0};
    probe_med_mix(path, &mix);
    if (wants_hard_pan(&mix)) apply_hard_pan(playback.context);
    playback.file_separation = file_separation_of(&mix);
    playback.amiga_filter = snapshot->amiga_filter != 0;
    snapshot->separation = separation_for_file(snapshot->separation, playback.file_separation);
    echo_create(&playback.echo, mix.echo_type, mix.echo_depth, mix.echo_length, output_rate_hz);

    if (xmp_start_player(playback.context, output_rate_hz, 0) != 0) return playback_not_loaded;
    apply_player_settings(playback.context, snapshot);
    playback.current_song.store(0);
    playback.length_ms.store(length);
    return playback_done;
}

// Opens the output the player has chosen for this play and starts its visualisation. The
// output opened here serves this file until stop closes it, even when the player puts another
// one into its record meanwhile.
static playback_result open_output(void)
{
    const host_services* host = &playback.host;
    output_module* out = host->output;
    if (!output_is_usable(out)) return playback_no_output;
    int latency = out->open(output_rate_hz, output_channels, output_bits, -1, -1);
    if (latency < 0) return playback_no_output;
    playback.output.store(out);
    output_set_volume(out, playback.volume);
    output_set_pan(out, playback.pan);

    if (host->vis_init) {
        host->vis_init(latency, output_rate_hz);
        playback.vis_started = 1;
    }
    if (host->vis_set_info) host->vis_set_info(output_rate_hz, output_channels);
    // 1411 kbit/s, 44 kHz, two channels (the player sizes its equaliser by this), synched.
    if (host->set_info) host->set_info(1411, output_rate_hz / 1000, output_channels, 1);
    return playback_done;
}

// Starts the decode thread over its own view of the context, echo and summary, shared with
// stop_playback (see decode_session.h).
static playback_result start_decode_thread(void)
{
    playback.stop_flag.exchange(0);
    playback.pause_flag.exchange(0);
    // The snapshot play took already holds the current settings; a change confirmed while the
    // last file drained must not make this file's thread re-apply them.
    playback.settings_changed.exchange(0);

    playback.session = decode_session_create();
    if (!playback.session) return playback_no_thread;
    if (platform_thread_start(decode_thread, playback.session, &playback.thread) != platform_ok) return playback_no_thread;
    return playback_done;
}

// Every way out of a play that fails goes through stop_locked, which undoes what this play
// set up, and only that.
static playback_result start_playback(const char16_t* path, const host_services* host)
{
    stop_locked();
    playback.host = *host;
    player_settings snapshot = copy_current_settings();
    playback_result result = load_for_playing(path, &snapshot);
    if (result == playback_done) {
        show_as_playing(path);
        result = open_output();
    }
    if (result == playback_done) result = start_decode_thread();
    if (result != playback_done) stop_locked();
    return result;
}

playback_result playback_play(const char16_t* path, const host_services* host)
{
    if (!path || !path[0] || !host) return playback_refused;
    playback_transport_enter();
    playback_result result = start_playback(path, host);
    playback_transport_leave();
    return result;
}

void VQ_HOOK stop_hook(void)
{
    stop_playback();
}

// Ends the decode thread. A thread that does not end in time keeps its context and echo and
// frees them itself when it ends; the playback_state lets go of them here.
static void end_decode_thread(void)
{
    decode_session* session = playback.session;
    if (session) session->stop.exchange(1);
    playback.stop_flag.exchange(1);
    bool ended = platform_thread_ended(playback.thread, stop_wait_ms);
    if (session && !playback.thread) {
        // The thread never started: both holders are this side, and the playback_state frees
        // the context and echo below.
        session->context = nullptr;
        session->echo = nullptr;
        decode_session_release(session);
    } else if (session && ended) {
        session->context = nullptr;  // the playback_state frees them below, as on every stop
        session->echo = nullptr;
    } else if (session) {
        decode_session_detach(session);
        playback.context = nullptr;
        playback.echo = nullptr;
    }
    platform_thread_close(playback.thread);
    playback.thread = nullptr;
    playback.session = nullptr;
    decode_session_release(session);
}

// The stopped file stays the one shown: the player asks for its entry again right after a stop.
static void show_as_stopped(void)
{
    playback_shown_enter();
    if (playback.path[0] && playback.summary.song_count > 0) {
        int32_t length = playback.length_ms.load();
        text16_copy(playback.last_path, playback_path_units, playback.path);
        format_title(playback.last_title, playback_title_units, playback.path, &playback.summary,
                     playback.current_song.load(), current_play_all());
        playback.last_length_ms = length > 0 ? length : -1;
    }
    playback.path[0] = 0;
    free_module_summary(&playback.summary);
    memset(&playback.summary, 0, sizeof playback.summary);
    playback_shown_leave();
}

// Undoes what play set up, and only that: the output and the visualisation are ended only when
// play started them. A stop with nothing played calls nothing of the player.
static void stop_locked(void)
{
    if (playback.session) end_decode_thread();
    playback.stop_flag.exchange(0);
    playback.pause_flag.exchange(0);
    playback.seek_request.exchange(-1);
    playback.song_request.exchange(-1);

    output_close(playback.output.exchange(nullptr));
    if (playback.vis_started) {
        playback.vis_started = 0;
        if (auto vis_deinit = playback.host.vis_deinit) vis_deinit();
    }

    show_as_stopped();
    if (playback.context) {
        xmp_free_context(playback.context);  // ends the player and releases the module it holds
        playback.context = nullptr;
    }
    echo_destroy(&playback.echo);
    playback.length_ms.store(0);
    playback.current_song.store(0);
    playback.file_separation = 0;
    playback.amiga_filter = 0;
    playback.host = host_services{};
}

void stop_playback(void)
{
    playback_transport_enter();
    stop_locked();
    playback_transport_leave();
}
