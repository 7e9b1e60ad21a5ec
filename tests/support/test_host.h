// Test support: the host's side of the plug-in record. Fills the host's slots of the_plugin
// with a main window whose posted messages land in the event log, the test output and
// recording visualisation, DSP and set-info hooks.
#pragma once
#include "support/test_events.h"
#include "support/test_output.h"

enum test_dsp_mode {
    dsp_absent,    // slots 34/35 null
    dsp_inactive,  // DSP-is-active reports 0
    dsp_identity,  // active, returns the frames unchanged
    dsp_double,    // active, repeats every frame: twice the frames
    dsp_fixed,     // active, returns test_host_options::dsp_frames as given
};

struct test_host_options {
    bool main_window = true;
    bool vis_hooks = true;       // slots 25, 26, 27, 30, 33
    bool set_info = true;        // slot 37
    bool output = true;          // slot 38
    test_dsp_mode dsp = dsp_absent;
    int dsp_frames = 576;        // dsp_fixed's result
};

// Installs the host (and resets the output and the event log).
void test_host_install(const test_host_options& host = test_host_options(),
                       const test_output_options& output = test_output_options());
// Stops playback and empties the host's slots again.
void test_host_uninstall(void);
void* test_host_window(void);
