// What libxmp makes of a module in memory: the facts the tests compare with what was written.
#pragma once
#include <stdint.h>
#include <string>
#include <vector>

struct libxmp_facts {
    int load_result = -1;      // xmp_load_module_from_memory's result; the rest is filled only on 0
    std::string type;
    std::string name;          // up to the first 0 byte of libxmp's 64-byte name
    bool has_comment = false;
    std::string comment;
    int channels = 0, patterns = 0, instruments = 0, samples = 0, orders = 0;
    std::vector<int> durations;     // per sequence, ms
    std::vector<int> entry_points;  // per sequence
    std::vector<int> channel_pans;  // per channel, 0..255
};

libxmp_facts load_libxmp_facts(const std::vector<uint8_t>& module);

// Starts the player at sequence `sequence`'s entry point and renders `frames` stereo frames at
// 44100 Hz; returns the largest absolute sample value, or -1 when the module does not load or
// play.
int rendered_peak(const std::vector<uint8_t>& module, int sequence, int frames);
