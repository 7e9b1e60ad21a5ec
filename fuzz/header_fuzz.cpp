// The four-byte claim and the mix-settings probe over any bytes as a file.
#include <stdint.h>
#include <stdlib.h>

#include "fuzz/fuzz_file.h"
#include "module/med_header.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::u16string path = fuzz_file_with(data, size);
    if (path.empty()) return 0;
    int claimed = recognize_file(path.c_str());
    if (claimed != (size >= 4 && is_med_magic(data))) abort();  // the claim is the magic, nothing else

    med_mix_info mix;
    int probed = probe_med_mix(path.c_str(), &mix);
    if (probed != (size >= 52 ? 0 : -1)) abort();
    if (mix.echo_type < 0 || mix.echo_type > 2 || mix.free_pan < 0 || mix.free_pan > 1) abort();
    if (mix.stereo_separation < -128 || mix.stereo_separation > 127) abort();
    return 0;
}
