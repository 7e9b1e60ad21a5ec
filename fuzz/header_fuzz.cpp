// The four-byte claim and the mix-settings probe over any bytes. The probe reads the bytes
// from a stream in memory, the very code that runs on an opened file, so that millions of
// inputs cost no file system; every 64th input also goes through a real file and the
// recognition hook, and must be answered the same.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "fuzz/fuzz_file.h"
#include "module/med_header.h"

static void check_mix(const med_mix_info& mix)
{
    if (mix.echo_type < 0 || mix.echo_type > 2 || mix.free_pan < 0 || mix.free_pan > 1) abort();
    if (mix.stereo_separation < -128 || mix.stereo_separation > 127) abort();
    if (mix.mmd_version != 0 && mix.mmd_version != 2 && mix.mmd_version != 3) abort();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static unsigned inputs = 0;
    med_mix_info from_memory;
    load_result probed = load_not_med;  // what an empty file gives
    FILE* stream = size ? fmemopen((void*)data, size, "rb") : nullptr;
    if (stream) {
        probed = probe_med_mix_stream(stream, &from_memory);
        fclose(stream);
    } else if (probe_med_mix_stream(nullptr, &from_memory) != load_not_opened) {
        abort();
    }
    if (probed != (size >= 52 ? load_ok : load_not_med)) abort();
    check_mix(from_memory);

    if (inputs++ % 64 != 0) return 0;
    std::u16string path = fuzz_file_with(data, size);
    if (path.empty()) return 0;
    if (recognize_file(path.c_str()) != (size >= 4 && is_med_magic(data))) abort();  // the claim is the magic
    med_mix_info from_file;
    if (probe_med_mix(path.c_str(), &from_file) != probed) abort();
    if (memcmp(&from_file, &from_memory, sizeof from_file) != 0) abort();
    return 0;
}
