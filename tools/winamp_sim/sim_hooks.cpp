// The player's visualisation, DSP, equaliser and set-info hooks, following Src/Winamp/In.cpp
// (visualisation state: Src/Winamp/SA.cpp, Src/Winamp/VIS.cpp; see sim_hooks.h).
#include "sim_hooks.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <atomic>
#include <mutex>

#include "sim_events.h"

namespace {

enum { dsp_room_frames = 1152 };  // what the plug-in's block buffer holds, as the DSP may double it

// One per channel, as the player keeps for its equaliser's filters.
struct equaliser_channel {
    int last_sample;
    int64_t energy;
};

// Held by the hooks while they touch the stats, options and equaliser state, as the plug-in may
// call from several threads.
std::mutex hooks_mutex;
sim_hook_options options;
sim_hook_stats stats;
// Owned here: set_info frees and replaces it, and sim_hooks_reset frees it.
equaliser_channel* equaliser_state;  // set-info's allocation: equaliser_channels records
int equaliser_channels;

// Does not return. The returns after it in the slots that must not be called just satisfy their
// signatures.
void fail(const char* what)
{
    fprintf(stderr, "simulated player: %s\n", what);
    fflush(stderr);
    abort();
}

// Atomic because the hooks test it before they take hooks_mutex.
std::atomic<bool> visualisation_started{false};

void VQ_HOOK vis_init(int latency_ms, int rate)
{
    // Src/Winamp/SA.cpp, Src/Winamp/VIS.cpp: sa_init and vsa_init enter critical sections made when the
    // visualisation starts.
    if (!visualisation_started.load()) fail("SAVSAInit called before the visualisation started (slot 25)");
    // Logged before hooks_mutex is taken, as in the other hooks, so the log's locks do not nest
    // inside it.
    sim_events_record(ev_vis_init, latency_ms, rate);
    std::lock_guard<std::mutex> hold(hooks_mutex);
    stats.vis_init_calls++;
    stats.vis_latency = latency_ms;
    stats.vis_rate = rate;
}

void VQ_HOOK vis_deinit(void)
{
    if (!visualisation_started.load()) fail("SAVSADeInit called before the visualisation started (slot 26)");
    sim_events_record(ev_vis_deinit);
    std::lock_guard<std::mutex> hold(hooks_mutex);
    stats.vis_deinit_calls++;
}

void VQ_HOOK vis_set_info(int rate, int channels)
{
    sim_events_record(ev_vis_set_info, rate, channels);
    std::lock_guard<std::mutex> hold(hooks_mutex);
    stats.vis_set_info_calls++;
    stats.vis_info_rate = rate;
    stats.vis_info_channels = channels;
}

// The player reads 576 frames of every block it is shown.
void show_block(sim_event_kind kind, void* samples, int channels, int bits, int timestamp_ms)
{
    const short* s = (const short*)samples;
    // The first sample goes into the log as d, or 0 for a null block. This happens before the
    // arguments are checked, so refused blocks are logged too.
    sim_events_record(kind, channels, bits, timestamp_ms, s ? s[0] : 0);
    std::lock_guard<std::mutex> hold(hooks_mutex);
    if (kind == ev_add_pcm_first) stats.add_pcm_first_calls++;
    else stats.add_pcm_second_calls++;
    // A refused block still counts as a call, but the peak and timestamp keep the values of the
    // last good one.
    if (!samples || channels != 2 || bits != 16) {
        stats.add_pcm_bad_arguments++;
        return;
    }
    int peak = 0;
    // Reads 1152 samples whatever the plug-in rendered, so the block must hold at least 2304
    // bytes. The magnitude is an int, so -32768 gives 32768 without overflow.
    for (int i = 0; i < 576 * 2; i++) {
        int v = s[i] < 0 ? -s[i] : s[i];
        if (v > peak) peak = v;
    }
    stats.vis_peak = peak;
    stats.add_pcm_last_timestamp = timestamp_ms;
}

void VQ_HOOK add_pcm_first(void* samples, int channels, int bits, int timestamp_ms)
{
    show_block(ev_add_pcm_first, samples, channels, bits, timestamp_ms);
}

void VQ_HOOK add_pcm_second(void* samples, int channels, int bits, int timestamp_ms)
{
    show_block(ev_add_pcm_second, samples, channels, bits, timestamp_ms);
}

// Slots 28, 29, 31 and 32 belong to visualisation plug-ins of other kinds.
int VQ_HOOK never_28(void) { fail("slot 28 (spectrum mode) was called"); return 0; }
int VQ_HOOK never_29(void*, int, int) { fail("slot 29 (spectrum data) was called"); return 0; }
int VQ_HOOK never_31(int*, int*) { fail("slot 31 (scope mode) was called"); return 0; }
int VQ_HOOK never_32(void*, int) { fail("slot 32 (scope data) was called"); return 0; }

int VQ_HOOK dsp_is_active(void)
{
    sim_events_record(ev_dsp_is_active);
    std::lock_guard<std::mutex> hold(hooks_mutex);
    stats.dsp_active_calls++;
    // An effect outranks the equaliser: with both on the answer is 1, though dsp_do_samples still
    // runs the equaliser. The identity mode counts as an effect as well.
    if (options.dsp != sim_dsp_none) return 1;
    return options.equaliser ? 2 : 0;
}

// The equaliser's pass over the block: it reads and keeps per-channel state for as many
// channels as the call says.
void equalise_locked(const short* samples, int frames, int channels)
{
    // The caller holds hooks_mutex. If set-info announced 1 channel and the DSP call says 2, this
    // ends the program; so does a call before the first set-info, when the count is 0. Fewer
    // channels than announced are accepted.
    if (channels > equaliser_channels) {
        char text[160];
        snprintf(text, sizeof text,
                 "the DSP got %d channels but set-info announced %d: the player's equaliser overruns its state",
                 channels, equaliser_channels);
        fail(text);
    }
    for (int f = 0; f < frames; f++) {
        for (int c = 0; c < channels; c++) {
            int v = samples[f * channels + c];
            equaliser_state[c].last_sample = v;
            // Squared in 64 bits: two samples of -32768 already add up to 2147483648, one more
            // than a 32-bit int holds.
            equaliser_state[c].energy += (int64_t)v * v;
        }
    }
}

int VQ_HOOK dsp_do_samples(short* samples, int frames, int bits, int channels, int rate)
{
    sim_events_record(ev_dsp_do_samples, frames, bits, channels, rate);
    std::lock_guard<std::mutex> hold(hooks_mutex);
    stats.dsp_calls++;
    // A call outside these bounds is counted and handed back unchanged, before the equaliser or an
    // effect touches the samples. A null block ends here too.
    if (!samples || frames < 0 || frames > dsp_room_frames || bits != 16 || channels < 1 || channels > 2 ||
        rate != 44100) {
        stats.dsp_bad_arguments++;
        return frames;
    }
    // Runs ahead of the effect, so it sees the samples as the plug-in passed them.
    if (options.equaliser) equalise_locked(samples, frames, channels);
    switch (options.dsp) {
    case sim_dsp_double:
        // 576 frames become 1152 and just fit; 577 would need 1154, so such a block goes back
        // unchanged.
        if (frames * 2 > dsp_room_frames) return frames;
        // For mono A B C, C goes to places 4 and 5, B to 2 and 3, A to 0 and 1. Going forward, A's
        // second copy would replace B before it was read.
        for (int f = frames - 1; f >= 0; f--) {  // from the end, so nothing is overwritten early
            for (int c = channels - 1; c >= 0; c--) {
                short v = samples[f * channels + c];
                samples[(2 * f) * channels + c] = v;
                samples[(2 * f + 1) * channels + c] = v;
            }
        }
        return frames * 2;
    case sim_dsp_half:
        // Forward works here, as the source is at or ahead of the place written. Of 5 frames, 0
        // and 2 are kept and the last is dropped, giving 2.
        for (int f = 0; f < frames / 2; f++)
            for (int c = 0; c < channels; c++) samples[f * channels + c] = samples[2 * f * channels + c];
        return frames / 2;
    case sim_dsp_invert:
        // Negating -32768 gives 32768, which a short cannot hold, so it becomes 32767.
        for (int i = 0; i < frames * channels; i++) samples[i] = samples[i] == -32768 ? 32767 : (short)-samples[i];
        return frames;
    case sim_dsp_drop:
        return -1;
    case sim_dsp_fixed:
        // The samples stay as they are, and the answer is not checked against the block or its
        // room.
        return options.dsp_frames;
    default:
        return frames;
    }
}

// As the player does: a channel count other than -1 replaces the equaliser's state.
void VQ_HOOK set_info(int bitrate_kbps, int rate_khz, int stereo, int synched)
{
    sim_events_record(ev_set_info, bitrate_kbps, rate_khz, stereo, synched);
    std::lock_guard<std::mutex> hold(hooks_mutex);
    stats.set_info_calls++;
    stats.set_info_bitrate = bitrate_kbps;
    stats.set_info_rate_khz = rate_khz;
    stats.set_info_stereo = stereo;
    stats.set_info_synched = synched;
    // -1 leaves the equaliser's state alone, although the call has been counted and its values
    // kept.
    if (stereo == -1) return;
    // Another count, even the same one again, starts from zeroed records. 0 or a negative count
    // other than -1 leaves no records, and with the equaliser on the next valid DSP call then ends
    // the program.
    free(equaliser_state);
    equaliser_channels = stereo > 0 ? stereo : 0;
    equaliser_state = equaliser_channels ? (equaliser_channel*)calloc((size_t)equaliser_channels,
                                                                     sizeof(equaliser_channel))
                                         : nullptr;
    stats.equaliser_channels = equaliser_channels;
}

}  // namespace

int sim_dsp_from_name(const char* name)
{
    static const struct {
        const char* name;
        sim_dsp_mode mode;
    } names[] = {{"none", sim_dsp_none}, {"double", sim_dsp_double}, {"half", sim_dsp_half},
                 {"invert", sim_dsp_invert}, {"drop", sim_dsp_drop}};
    // A null name gives -1, and so do the identity and fixed modes, which have no name in the
    // table.
    for (const auto& n : names)
        if (name && strcmp(name, n.name) == 0) return n.mode;
    return -1;
}

// After a reset with the equaliser on, set-info has to announce the channels again before the DSP
// is called.
void sim_hooks_reset(const sim_hook_options& chosen)
{
    std::lock_guard<std::mutex> hold(hooks_mutex);
    options = chosen;
    stats = sim_hook_stats();
    free(equaliser_state);
    equaliser_state = nullptr;
    equaliser_channels = 0;
}

void sim_hooks_fill(sim_in_module* record)
{
    // Read when the record is filled, so sim_hooks_reset must choose the options first; a later
    // reset does not change slots already filled. The other options are looked up during the calls
    // and take effect at once.
    bool on = !options.bare;
    record->vis_init = on ? vis_init : nullptr;
    record->vis_deinit = on ? vis_deinit : nullptr;
    record->add_pcm_first = on ? add_pcm_first : nullptr;
    record->spectrum_mode = on ? never_28 : nullptr;
    record->spectrum_add = on ? never_29 : nullptr;
    record->add_pcm_second = on ? add_pcm_second : nullptr;
    record->scope_mode = on ? never_31 : nullptr;
    record->scope_add = on ? never_32 : nullptr;
    record->vis_set_info = on ? vis_set_info : nullptr;
    record->dsp_is_active = on ? dsp_is_active : nullptr;
    record->dsp_do_samples = on ? dsp_do_samples : nullptr;
}

void sim_hooks_fill_set_info(sim_in_module* record) { record->set_info = options.bare ? nullptr : set_info; }

void sim_hooks_read_stats(sim_hook_stats* out)
{
    // Copied under the lock, so the counts do not come from the middle of a hook's update.
    std::lock_guard<std::mutex> hold(hooks_mutex);
    *out = stats;
}

void sim_hooks_start_visualisation(bool started) { visualisation_started.store(started); }
