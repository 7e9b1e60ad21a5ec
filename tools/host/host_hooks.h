// The host's visualisation (slots 25, 26, 27, 30, 33), DSP (34, 35) and set-info (37) hooks.
// They count what the plug-in hands them; the DSP can change the audio in a few simple ways.
#pragma once
#include "base/plugin_record.h"

enum dsp_effect {
    dsp_effect_none,    // no DSP: slots 34 and 35 stay empty
    dsp_effect_double,  // every frame twice: blocks grow to 1152 frames
    dsp_effect_half,    // every other frame: 288-frame blocks, too short to be shown
    dsp_effect_invert,  // every sample negated, same length
    dsp_effect_drop,    // returns -1: nothing is written
};

struct host_hook_stats {
    int vis_init_calls, vis_deinit_calls, vis_set_info_calls;
    int vis_latency, vis_rate, vis_info_rate, vis_info_channels;
    int add_pcm_first_calls, add_pcm_second_calls, add_pcm_bad_arguments;
    int add_pcm_last_timestamp;
    int vis_peak;  // largest sample magnitude of the last block shown
    int dsp_active_calls, dsp_calls, dsp_bad_arguments;
    int set_info_calls, set_info_bitrate, set_info_rate_khz, set_info_stereo, set_info_synched;
};

// Parses "double", "half", "invert", "drop" or "none"; -1 for anything else.
int dsp_effect_from_name(const char* name);
// Fills the host hooks of the record: visualisation when asked, the DSP when an effect is
// chosen, set-info always.
void host_hooks_install(plugin_record* record, int visualisation, int dsp);
void host_hooks_read_stats(host_hook_stats* out);
