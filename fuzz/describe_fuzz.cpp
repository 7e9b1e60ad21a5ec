// The playlist's question for a file that is not playing: its title and length, through the
// same path the player takes (a private info-only load under the loader lock).
#include <stdint.h>
#include <stdlib.h>

#include "fuzz/fuzz_file.h"
#include "plugin/describe_hook.h"
#include "module/module_loader.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    init_loader_lock();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::u16string path = fuzz_file_with(data, size);
    if (path.empty()) return 0;
    char16_t title[2048];
    title[0] = 0xFFFF;
    int length = -2;
    describe_file(path.c_str(), title, &length);
    if (length < -1) abort();
    size_t units = 0;
    while (units < 2048 && title[units]) units++;
    if (units == 2048 || units == 0) abort();  // always terminated, never empty: at worst the file name
    return 0;
}
