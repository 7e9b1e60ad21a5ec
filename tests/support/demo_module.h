// The demo module that ships with the project (demo/quaverly-demo.mmd3): three short songs in
// one MMD3 file, with an echo and a stereo separation in its song structure.
#pragma once
#include "support/med_writer.h"

// 125 BPM, 6 ticks a row (120 ms), 16-row bars: songs of 8, 6 and 4 bars.
constexpr int quaverly_demo_song_bars[3] = {8, 6, 4};
constexpr int quaverly_demo_bar_ms = 1920;

med_module_design quaverly_demo_design();
