// Fuzz support: the fuzzer's bytes as a file, since the plug-in reads modules from files.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include <string>

// The one scratch file of this process (on a memory file system where there is one), holding
// the bytes; its UTF-16 path as the player passes paths. Empty when it cannot be written. The
// file is removed at a normal exit and kept after a crash.
std::u16string fuzz_file_with(const uint8_t* data, size_t size);
// Its name for the C library.
const std::string& fuzz_file_name(void);
