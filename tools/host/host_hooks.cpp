/*
 * Plays the host's side of the plug-in's hooks and records what arrives through them.
 * host_hooks_install puts the functions into the plug-in's record, and from then on each call is
 * tallied in one shared set of atomic counters. Blocks from both visualisation slots meet in
 * show_block, which checks the format and measures the peak, while DSP blocks are changed in place
 * by the effect chosen at install. host_hooks_read_stats loads the counters one by one, so while
 * the plug-in's threads run the result is not a single consistent moment.
 */
#include "host_hooks.h"

#include <string.h>

#include <atomic>

namespace {

// Written by the plug-in's threads (decode thread: add-PCM and DSP; host's thread: the rest).
struct hook_counters {
    std::atomic<int> vis_init_calls, vis_deinit_calls, vis_set_info_calls;
    std::atomic<int> vis_latency, vis_rate, vis_info_rate, vis_info_channels;
    std::atomic<int> add_pcm_first_calls, add_pcm_second_calls, add_pcm_bad_arguments;
    std::atomic<int> add_pcm_last_timestamp, vis_peak;
    std::atomic<int> dsp_active_calls, dsp_calls, dsp_bad_arguments;
    std::atomic<int> set_info_calls, set_info_bitrate, set_info_rate_khz, set_info_stereo, set_info_synched;
    std::atomic<int> effect;
};

// Zero at program start because it is static, and not reset here, so the call counts run on over
// repeated installs. Fields written with fetch_add are totals; those written with store keep the
// latest value only.
hook_counters counters;

enum { dsp_room_frames = 1152 };  // what the plug-in's buffer holds

void VQ_HOOK vis_init(int latency_ms, int rate)
{
    counters.vis_init_calls.fetch_add(1);
    counters.vis_latency.store(latency_ms);
    counters.vis_rate.store(rate);
}

void VQ_HOOK vis_deinit(void) { counters.vis_deinit_calls.fetch_add(1); }

void VQ_HOOK vis_set_info(int rate, int channels)
{
    counters.vis_set_info_calls.fetch_add(1);
    counters.vis_info_rate.store(rate);
    counters.vis_info_channels.store(channels);
}

void show_block(void* samples, int channels, int bits, int timestamp_ms)
{
    // A refused block leaves the peak and timestamp of the last good one in place.
    if (!samples || channels != 2 || bits != 16) {
        counters.add_pcm_bad_arguments.fetch_add(1);
        return;
    }
    // The plug-in promises at least 576 frames.
    const short* s = (const short*)samples;
    int peak = 0;
    // No length comes with the block, so just the promised 576 stereo frames (1152 samples) are
    // read.
    for (int i = 0; i < 576 * 2; i++) {
        // The negation is done in int, so -32768 gives 32768, which a short could not hold.
        int v = s[i] < 0 ? -s[i] : s[i];
        if (v > peak) peak = v;
    }
    counters.vis_peak.store(peak);
    counters.add_pcm_last_timestamp.store(timestamp_ms);
}

void VQ_HOOK add_pcm_first(void* samples, int channels, int bits, int timestamp_ms)
{
    counters.add_pcm_first_calls.fetch_add(1);
    show_block(samples, channels, bits, timestamp_ms);
}

void VQ_HOOK add_pcm_second(void* samples, int channels, int bits, int timestamp_ms)
{
    counters.add_pcm_second_calls.fetch_add(1);
    show_block(samples, channels, bits, timestamp_ms);
}

int VQ_HOOK dsp_is_active(void)
{
    counters.dsp_active_calls.fetch_add(1);
    return counters.effect.load() != dsp_effect_none;
}

int VQ_HOOK dsp_do_samples(short* samples, int frames, int bits, int channels, int rate)
{
    counters.dsp_calls.fetch_add(1);
    // A bad call is counted and its frame count handed back, with the samples untouched.
    if (!samples || frames < 0 || frames > dsp_room_frames || bits != 16 || channels != 2 || rate != 44100) {
        counters.dsp_bad_arguments.fetch_add(1);
        return frames;
    }
    switch (counters.effect.load()) {
    case dsp_effect_double:
        // 576 frames grow to 1152 and just fit; 577 would need 1154, so such a block passes
        // unchanged.
        if (frames * 2 > dsp_room_frames) return frames;
        for (int i = frames - 1; i >= 0; i--) {  // from the end, so nothing is overwritten early
            // Both samples are read before any write, because at i = 0 the source frame is also
            // the first target.
            short left = samples[2 * i], right = samples[2 * i + 1];
            samples[4 * i] = samples[4 * i + 2] = left;
            samples[4 * i + 1] = samples[4 * i + 3] = right;
        }
        return frames * 2;
    case dsp_effect_half:
        // Going forward works here, as the read position 4 * i is not behind the write position 2
        // * i. Five frames give two, the old frames 0 and 2.
        for (int i = 0; i < frames / 2; i++) {
            samples[2 * i] = samples[4 * i];
            samples[2 * i + 1] = samples[4 * i + 1];
        }
        return frames / 2;
    case dsp_effect_invert:
        // -32768 has no positive counterpart in 16 bits, so it is clipped to 32767.
        for (int i = 0; i < frames * 2; i++) samples[i] = samples[i] == -32768 ? 32767 : (short)-samples[i];
        return frames;
    case dsp_effect_drop:
        return -1;
    default:
        return frames;
    }
}

void VQ_HOOK set_info(int bitrate_kbps, int rate_khz, int stereo, int synched)
{
    counters.set_info_calls.fetch_add(1);
    counters.set_info_bitrate.store(bitrate_kbps);
    counters.set_info_rate_khz.store(rate_khz);
    counters.set_info_stereo.store(stereo);
    counters.set_info_synched.store(synched);
}

}  // namespace

int dsp_effect_from_name(const char* name)
{
    // The index found is returned as the dsp_effect value, so this order must match the enum:
    // "half" is at 2, as is dsp_effect_half.
    static const char* const names[] = {"none", "double", "half", "invert", "drop"};
    for (int i = 0; i < (int)(sizeof names / sizeof names[0]); i++)
        if (name && strcmp(name, names[i]) == 0) return i;
    return -1;
}

void host_hooks_install(plugin_record* record, int visualisation, int dsp)
{
    // Stored before the DSP functions go into the record, so their first call already sees the
    // chosen effect.
    counters.effect.store(dsp);
    if (visualisation) {
        record->vis_init = vis_init;
        record->vis_deinit = vis_deinit;
        record->add_pcm_first = add_pcm_first;
        record->add_pcm_second = add_pcm_second;
        record->vis_set_info = vis_set_info;
    }
    // Slots that are not asked for keep whatever the record held; they are not cleared.
    if (dsp != dsp_effect_none) {
        record->dsp_is_active = dsp_is_active;
        record->dsp_do_samples = dsp_do_samples;
    }
    record->set_info = set_info;
}

void host_hooks_read_stats(host_hook_stats* out)
{
    out->vis_init_calls = counters.vis_init_calls.load();
    out->vis_deinit_calls = counters.vis_deinit_calls.load();
    out->vis_set_info_calls = counters.vis_set_info_calls.load();
    out->vis_latency = counters.vis_latency.load();
    out->vis_rate = counters.vis_rate.load();
    out->vis_info_rate = counters.vis_info_rate.load();
    out->vis_info_channels = counters.vis_info_channels.load();
    out->add_pcm_first_calls = counters.add_pcm_first_calls.load();
    out->add_pcm_second_calls = counters.add_pcm_second_calls.load();
    out->add_pcm_bad_arguments = counters.add_pcm_bad_arguments.load();
    out->add_pcm_last_timestamp = counters.add_pcm_last_timestamp.load();
    out->vis_peak = counters.vis_peak.load();
    out->dsp_active_calls = counters.dsp_active_calls.load();
    out->dsp_calls = counters.dsp_calls.load();
    out->dsp_bad_arguments = counters.dsp_bad_arguments.load();
    out->set_info_calls = counters.set_info_calls.load();
    out->set_info_bitrate = counters.set_info_bitrate.load();
    out->set_info_rate_khz = counters.set_info_rate_khz.load();
    out->set_info_stereo = counters.set_info_stereo.load();
    out->set_info_synched = counters.set_info_synched.load();
}
