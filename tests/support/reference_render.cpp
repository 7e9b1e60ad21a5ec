/*
 * Renders a module through libxmp directly, to compare the plug-in's output with.
 * reference_options_for_file derives the options from the file's mix data, and
 * reference_render_frames carries them out: load, set pans, start the player, set its mixer, jump
 * if asked, then render blocks through echo and filter. The order matters, since libxmp takes some
 * settings at load and others only once it is playing.
 */
#include "support/reference_render.h"

#include <string.h>
#include <xmp.h>

#include "module/med_header.h"
#include "playback/amiga_filter.h"
#include "playback/echo_mixer.h"
#include "settings/player_settings.h"
#include "support/plugin_driver.h"

std::vector<int16_t> reference_render_frames(const std::string& path, const reference_options& o, int64_t max_frames)
{
    std::vector<int16_t> pcm;
    xmp_context context = xmp_create_context();
    if (!context) return pcm;
    xmp_set_player(context, XMP_PLAYER_DEFPAN, o.default_pan);
    if (xmp_load_module(context, (char*)path.c_str()) != 0) {
        xmp_free_context(context);
        return pcm;
    }
    xmp_module_info info;
    memset(&info, 0, sizeof info);
    xmp_get_module_info(context, &info);
    if (o.hard_pan && info.mod) {
        static const int pans[4] = {0, 255, 255, 0};
        // The pans are overwritten in the loaded module itself, so this must come before
        // xmp_start_player, which sets up its channels from them.
        for (int i = 0; i < info.mod->chn && i < XMP_MAX_CHANNELS; i++) info.mod->xxc[i].pan = pans[i % 4];
    }
    echo_state* echo = nullptr;
    echo_create(&echo, o.echo_type, o.echo_depth, o.echo_length_ms, 44100);
    if (xmp_start_player(context, 44100, 0) != 0) {
        echo_destroy(&echo);
        xmp_release_module(context);
        xmp_free_context(context);
        return pcm;
    }
    xmp_set_player(context, XMP_PLAYER_INTERP, o.interpolation);
    int mix = o.mix >= 0 ? o.mix : o.separation;
    xmp_set_player(context, XMP_PLAYER_MIX, mix < 0 ? 0 : mix);
    xmp_set_player(context, XMP_PLAYER_DSP, o.amiga_filter ? XMP_DSP_LOWPASS : 0);
    int flags = xmp_get_player(context, XMP_PLAYER_CFLAGS);
    if (flags < 0) flags = 0;
    flags = o.amiga_filter ? (flags | XMP_FLAGS_A500) : (flags & ~XMP_FLAGS_A500);
    xmp_set_player(context, XMP_PLAYER_CFLAGS, flags);

    int song = o.start_song;
    int songs = info.num_sequences > 0 ? info.num_sequences : 1;
    int16_t block[576 * 2];
    // What the plug-in played before it jumped: it sounds on into the jump (libxmp fades
    // it out) but is not part of the result.
    for (int64_t played = 0; played < o.played_before_jump; played += 576) {
        if (xmp_play_buffer(context, block, sizeof block, 1) < 0) break;
        echo_process(echo, block, 576);
    }
    if (song != 0 || o.seek_ms > 0 || o.played_before_jump > 0) {
        xmp_set_position(context, info.seq_data[song].entry_point);
        // A null buffer resets libxmp's partly consumed frame, so nothing from before the jump
        // leaks into the next block.
        xmp_play_buffer(context, nullptr, 0, 0);
        echo_clear(echo);
    }
    if (o.seek_ms > 0) {
        // libxmp goes to the start of the order that holds the time; the frames from there
        // up to the time itself are rendered and dropped. The order starts at the earliest
        // time that xmp_seek_time still sends to it (libxmp 4.5's frame information does not
        // show it until the order plays).
        int order = xmp_seek_time(context, o.seek_ms);
        // Walks back a millisecond at a time. If 10000 is sought and its order starts at 7680,
        // this stops there, since 7679 leads to an earlier order; the remaining 2320 ms make
        // 102312 frames to drop, 177 whole blocks and one of 360.
        int order_ms = o.seek_ms;
        while (order_ms > 0 && xmp_seek_time(context, order_ms - 1) == order) order_ms--;
        // The search itself moved the player, so it has to be sent to the target again.
        xmp_seek_time(context, o.seek_ms);
        xmp_play_buffer(context, nullptr, 0, 0);
        int64_t drop = (int64_t)(o.seek_ms - order_ms) * 44100 / 1000;
        while (drop > 0) {
            int n = drop < 576 ? (int)drop : 576;
            if (xmp_play_buffer(context, block, n * 4, 1) < 0) break;
            drop -= n;
        }
    }
    amiga_filter_state filter;
    amiga_filter_reset(&filter);
    // Negative means no limit. A limit of 1000 lets a second block in, as 576 is still below it,
    // giving 1152 frames.
    while (max_frames < 0 || (int64_t)pcm.size() / 2 < max_frames) {
        if (xmp_play_buffer(context, block, sizeof block, 1) < 0) {
            if (!o.play_all || song + 1 >= songs) break;
            song++;
            xmp_set_position(context, info.seq_data[song].entry_point);
            xmp_play_buffer(context, nullptr, 0, 0);
            // Without this, the last song's echo would sound into the next; the filter, in
            // contrast, runs on across songs.
            echo_clear(echo);
            continue;
        }
        echo_process(echo, block, 576);
        if (o.amiga_filter) amiga_filter_process(&filter, block, 576);
        pcm.insert(pcm.end(), block, block + 576 * 2);
    }
    echo_destroy(&echo);
    xmp_end_player(context);
    xmp_release_module(context);
    xmp_free_context(context);
    return pcm;
}

std::vector<int16_t> reference_render(const std::string& path, const reference_options& o)
{
    return reference_render_frames(path, o, -1);
}

reference_options reference_options_for_file(const std::string& path, int separation, int amiga_filter)
{
    med_mix_info mix = {0, 0, 0, 0, 1, 0, 0};
    std::u16string wide = to_u16(path);
    probe_med_mix(wide.c_str(), &mix);
    reference_options o;
    o.separation = separation;
    o.amiga_filter = amiga_filter;
    o.echo_type = mix.echo_type;
    o.echo_depth = mix.echo_depth;
    o.echo_length_ms = mix.echo_length;
    // Hard panning needs echo type 2 and either no track pans or a version before 3 with free_pan
    // at 0.
    o.hard_pan = mix.echo_type == 2 && (mix.has_track_pans == 0 || (mix.mmd_version < 3 && mix.free_pan == 0));
    // The file's own separation counts only with an echo type set and a value from -4 to 4;
    // otherwise the setting is used as it is.
    bool own = mix.echo_type != 0 && mix.stereo_separation >= -4 && mix.stereo_separation <= 4;
    o.mix = own ? separation_for_file(separation, mix.stereo_separation) : separation;
    return o;
}
