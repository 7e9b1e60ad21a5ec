/*
 * Rewrites one scratch file per process with the given bytes and returns its path as UTF-16. The
 * first request for the name builds it and registers the removal at exit; later calls overwrite
 * the same file, so only the latest input exists.
 */
#include "fuzz/fuzz_file.h"

#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

static std::string make_name(void)
{
    const char* folder = getenv("TMPDIR");
    if (!folder || !folder[0]) folder = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    return std::string(folder) + "/velloq-fuzz-" + std::to_string((long)getpid()) + ".med";
}

static void remove_scratch_file(void) { unlink(fuzz_file_name().c_str()); }

// Removed when the process ends normally; after a crash it stays, holding the input.
const std::string& fuzz_file_name(void)
{
    static const std::string name = make_name();
    static const int removed_at_exit = atexit(remove_scratch_file);
    (void)removed_at_exit;
    return name;
}

std::u16string fuzz_file_with(const uint8_t* data, size_t size)
{
    FILE* file = fopen(fuzz_file_name().c_str(), "wb");
    if (!file) return std::u16string();
    bool written = size == 0 || fwrite(data, 1, size, file) == size;
    // Buffered bytes may reach the disk only in fclose, so a full disk can show up here first.
    if (fclose(file) != 0 || !written) return std::u16string();
    std::u16string path;
    for (char c : fuzz_file_name()) path += (char16_t)(unsigned char)c;  // the scratch name is ASCII
    return path;
}
