// Loading and playing a file through the play hook, for a bounded number of blocks, with the
// settings taken from the input: any interpolation, separation, filter and play-all value
// (out-of-range ones included, which the plug-in clamps), the host's DSP on or off, a seek
// and a volume change. Echo and hard panning come from the module's own mix settings, which
// the seeds hold.
#include <stdint.h>

#include "fuzz/fuzz_file.h"
#include "module/module_loader.h"
#include "settings/player_settings.h"
#include "support/bounded_play.h"

enum { control_bytes = 8 };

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

    static const sim_dsp_mode dsp_modes[] = {sim_dsp_none, sim_dsp_identity, sim_dsp_double, sim_dsp_half};
    bounded_play how;
    how.dsp = dsp_modes[data[4] % 4];
    if (data[5] & 1) how.seek_ms = (data[5] >> 1) * 1000 + data[6] * 4;
    if (data[7] & 1) how.volume = data[7];
    play_bounded(path, how);
    return 0;
}
