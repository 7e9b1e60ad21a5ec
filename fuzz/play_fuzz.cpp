// Loading and playing a file through the play hook, for a bounded number of blocks, with the
// settings taken from the input: any interpolation, separation, filter and play-all value
// (out-of-range ones included, which the plug-in clamps), the host's DSP on or off, and a
// seek. Echo and hard panning come from the module's own mix settings, which the seeds hold.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <chrono>
#include <thread>

#include "fuzz/fuzz_file.h"
#include "host/plugin_record.h"
#include "module/module_loader.h"
#include "playback/play_stop.h"
#include "playback/transport.h"
#include "settings/player_settings.h"
#include "support/plugin_driver.h"
#include "support/test_host.h"

namespace {

enum { control_bytes = 8, block_frames = 576, blocks_played = 48, wait_limit_ms = 5000 };

// Waits until the decode thread has rendered the blocks or reached the end of the stream.
void wait_for_blocks(int64_t frames)
{
    auto start = std::chrono::steady_clock::now();
    while (test_output_frames_written() < frames && posted(host_message_end_of_stream) == 0) {
        if (std::chrono::steady_clock::now() - start > std::chrono::milliseconds(wait_limit_ms)) abort();  // a hang
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    init_loader_lock();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < control_bytes) return 0;
    std::u16string path = fuzz_file_with(data + control_bytes, size - control_bytes);
    if (path.empty()) return 0;

    player_settings settings;
    settings.interpolation = (int8_t)data[0];
    settings.separation = (int8_t)data[1] * 2;
    settings.amiga_filter = (int8_t)data[2];
    settings.play_all = (int8_t)data[3];
    store_current_settings(&settings);
    clamp_settings();

    test_host_options host;
    static const test_dsp_mode dsp_modes[] = {dsp_absent, dsp_inactive, dsp_identity, dsp_double};
    host.dsp = dsp_modes[data[4] % 4];
    test_output_options output;
    output.keep_pcm = false;
    test_host_install(host, output);

    if (play_hook(path.c_str()) == 0) {
        wait_for_blocks((int64_t)block_frames * blocks_played / 2);
        if (data[5] & 1) set_output_time_hook((int)(data[5] >> 1) * 1000 + data[6] * 4);
        if (data[7] & 1) set_volume_hook(data[7]);
        wait_for_blocks((int64_t)block_frames * blocks_played);
        stop_hook();
    }
    test_host_uninstall();
    return 0;
}
