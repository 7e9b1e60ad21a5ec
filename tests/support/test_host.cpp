/*
 * Plays the host for the plug-in by putting hooks, a window and the test output into the_plugin's
 * slots. Each hook records its arguments in the event log, and the DSP hooks also answer according
 * to host_options, which install sets before it fills the slots. A test installs, drives the
 * plug-in, reads the log and uninstalls, which stops playback and empties the slots.
 */
#include "support/test_host.h"

#include "playback/play_stop.h"
#include "support/post_window.h"

namespace {

test_host_options host_options;

void on_post(unsigned message, uintptr_t wparam, intptr_t lparam)
{
    test_events_record(ev_post, message, (int64_t)wparam, (int64_t)lparam);
}

void VQ_HOOK vis_init(int latency_ms, int rate) { test_events_record(ev_vis_init, latency_ms, rate); }
void VQ_HOOK vis_deinit(void) { test_events_record(ev_vis_deinit); }
void VQ_HOOK vis_set_info(int rate, int channels) { test_events_record(ev_vis_set_info, rate, channels); }
void VQ_HOOK set_info(int kbps, int khz, int stereo, int synched)
{
    test_events_record(ev_set_info, kbps, khz, stereo, synched);
}

// First and last sample are kept so a test can tell which block was shown.
void VQ_HOOK add_pcm_first(void* samples, int channels, int bits, int timestamp)
{
    const int16_t* s = (const int16_t*)samples;
    // Reads the block's first sample, so the block must hold at least one.
    test_events_record(ev_add_pcm_first, channels, bits, timestamp, s[0]);
}
void VQ_HOOK add_pcm_second(void* samples, int channels, int bits, int timestamp)
{
    const int16_t* s = (const int16_t*)samples;
    test_events_record(ev_add_pcm_second, channels, bits, timestamp, s[0]);
}

int VQ_HOOK dsp_is_active(void)
{
    test_events_record(ev_dsp_is_active);
    return host_options.dsp == dsp_inactive ? 0 : 1;
}

int VQ_HOOK dsp_do_samples(short* samples, int frames, int bits, int channels, int rate)
{
    // Recorded before the samples change, so the log holds the frame count that came in, not the
    // one returned.
    test_events_record(ev_dsp_do_samples, frames, bits, channels, rate);
    switch (host_options.dsp) {
    case dsp_double:
        // Doubling happens in place, so it runs from the last frame back: frame 1 moves from
        // samples 2-3 to 4-7 before frame 0 fills 0-3. Going forward, frame 0 would overwrite
        // frame 1 unread. The buffer must have room for 4 * frames samples.
        for (int f = frames - 1; f >= 0; f--) {
            short left = samples[2 * f], right = samples[2 * f + 1];
            samples[4 * f] = samples[4 * f + 2] = left;
            samples[4 * f + 1] = samples[4 * f + 3] = right;
        }
        return frames * 2;
    case dsp_fixed:
        // The samples stay as they are and the answer ignores the frames passed in, so a test can
        // return a count that does not match them.
        return host_options.dsp_frames;
    default:
        return frames;
    }
}

}  // namespace

void test_host_install(const test_host_options& host, const test_output_options& output)
{
    host_options = host;
    test_output_reset(output);
    test_events_enable(true);
    test_events_clear();
    the_plugin.main_window = host.main_window ? test_post_window(on_post) : nullptr;
    the_plugin.vis_init = host.vis_hooks ? vis_init : nullptr;
    the_plugin.vis_deinit = host.vis_hooks ? vis_deinit : nullptr;
    the_plugin.add_pcm_first = host.vis_hooks ? add_pcm_first : nullptr;
    the_plugin.add_pcm_second = host.vis_hooks ? add_pcm_second : nullptr;
    the_plugin.vis_set_info = host.vis_hooks ? vis_set_info : nullptr;
    // Only dsp_absent empties the two DSP slots. With dsp_inactive both are filled and the first
    // one answers 0.
    the_plugin.dsp_is_active = host.dsp == dsp_absent ? nullptr : dsp_is_active;
    the_plugin.dsp_do_samples = host.dsp == dsp_absent ? nullptr : dsp_do_samples;
    the_plugin.set_info = host.set_info ? set_info : nullptr;
    the_plugin.output = host.output ? test_output_module() : nullptr;
}

void test_host_uninstall(void)
{
    // Playback stops while the slots are still filled, because it may call through them until
    // then.
    stop_playback();
    test_output_release_writes();
    the_plugin.main_window = nullptr;
    the_plugin.vis_init = nullptr;
    the_plugin.vis_deinit = nullptr;
    the_plugin.add_pcm_first = nullptr;
    the_plugin.add_pcm_second = nullptr;
    the_plugin.vis_set_info = nullptr;
    the_plugin.dsp_is_active = nullptr;
    the_plugin.dsp_do_samples = nullptr;
    the_plugin.set_info = nullptr;
    the_plugin.output = nullptr;
}

void* test_host_window(void)
{
    return test_post_window(on_post);
}
