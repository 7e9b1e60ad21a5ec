// The simulated player's hooks for the plug-in, as Src/Winamp/In.cpp hands them to an input
// plug-in: visualisation (slots 25-27, 30, 33), the four visualisation slots a plug-in of this
// kind never calls (28, 29, 31, 32: they end the program with a message), DSP (34, 35) with the
// player's equaliser, and set-info (37).
//
// As in Src/Winamp/In.cpp, set-info sizes the equaliser's state by the channel count it is
// given (one record per channel, on the heap), and the DSP call runs the equaliser over the
// channels it is given: more channels than set-info announced is a heap overrun in the player,
// and here a loud failure. The DSP-active hook answers 1 for a DSP effect, 2 for the equaliser
// alone.
#pragma once
#include "sim_record.h"

enum sim_dsp_mode {
    sim_dsp_none,      // no DSP plug-in: DSP-is-active answers 0 (2 with the equaliser on)
    sim_dsp_identity,  // active, the frames unchanged
    sim_dsp_double,    // every frame twice: twice the frames
    sim_dsp_half,      // every other frame: half the frames
    sim_dsp_invert,    // every sample negated
    sim_dsp_drop,      // answers -1: nothing is to be written
    sim_dsp_fixed,     // answers sim_hook_options::dsp_frames as given
};

struct sim_hook_options {
    sim_dsp_mode dsp = sim_dsp_none;
    int dsp_frames = 576;    // sim_dsp_fixed's answer
    bool equaliser = false;  // the player's equaliser is on
    bool bare = false;       // slots 25-35 and set-info left empty, which the player never does:
                             // for tests of a plug-in that must cope anyway
};

struct sim_hook_stats {
    int vis_init_calls, vis_deinit_calls, vis_set_info_calls;
    int vis_latency, vis_rate, vis_info_rate, vis_info_channels;
    int add_pcm_first_calls, add_pcm_second_calls, add_pcm_bad_arguments;
    int add_pcm_last_timestamp;
    int vis_peak;  // largest sample magnitude of the last block shown
    int dsp_active_calls, dsp_calls, dsp_bad_arguments;
    int set_info_calls, set_info_bitrate, set_info_rate_khz, set_info_stereo, set_info_synched;
    int equaliser_channels;  // records set-info allocated; 0 before
};

// Parses "double", "half", "invert", "drop" or "none"; -1 for anything else.
int sim_dsp_from_name(const char* name);
// Resets the counts and the equaliser, and chooses what the hooks do.
void sim_hooks_reset(const sim_hook_options& options = sim_hook_options());
// Fills slots 25-35 of the record (set-info is separate: the player fills it after init).
void sim_hooks_fill(sim_in_module* record);
void sim_hooks_fill_set_info(sim_in_module* record);
void sim_hooks_read_stats(sim_hook_stats* out);
// Whether the player's visualisation has started (Src/Winamp/main.cpp starts it after
// in_init). Before, the visualisation's start and end (slots 25, 26) fail loudly: the player's
// own (Src/Winamp/SA.cpp, Src/Winamp/VIS.cpp) enter a critical section that was never made
// and hang for good. Not started until the player
// starts; a reset leaves it as it is.
void sim_hooks_start_visualisation(bool started);
