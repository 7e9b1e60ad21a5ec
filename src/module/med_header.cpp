// The four-byte claim and the MMD2/MMD3 mix-settings probe. Both read a few bytes with their
// own stream and keep nothing; a short read or refused seek only ends the reading.
#include "module/med_header.h"

#include <stdio.h>
#include <string.h>

#include "platform/platform.h"

uint32_t read_be32(const unsigned char bytes[4])
{
    return ((uint32_t)bytes[0] << 24) | ((uint32_t)bytes[1] << 16) | ((uint32_t)bytes[2] << 8) | bytes[3];
}

bool is_med_magic(const unsigned char bytes[4])
{
    static const char* const mmd_magics[] = {"MMD0", "MMD1", "MMD2", "MMD3", "MMDC"};
    for (const char* magic : mmd_magics)
        if (memcmp(bytes, magic, 4) == 0) return true;
    return memcmp(bytes, "MED", 3) == 0 && bytes[3] >= 2 && bytes[3] <= 4;
}

static int contains_scheme_separator(const char16_t* path)
{
    for (; path[0]; path++)
        if (path[0] == u':' && path[1] == u'/' && path[2] == u'/') return 1;
    return 0;
}

int VQ_HOOK recognize_file(const char16_t* path)
{
    if (!path || !path[0]) return 0;
    if (contains_scheme_separator(path)) return 0;  // a stream address: never touch the disk
    FILE* file = nullptr;
    if (platform_open_read(path, &file) != platform_ok) return 0;
    unsigned char magic[4];
    size_t got = fread(magic, 1, 4, file);
    fclose(file);
    if (got < 4) return 0;
    return is_med_magic(magic) ? 1 : 0;
}

// Reads count bytes at an absolute position; 0 when all arrived. A position summed past the
// 32-bit range lies beyond any file rather than wrapping around to its start.
static int read_at(FILE* file, uint64_t position, unsigned char* bytes, size_t count)
{
    if (position > UINT32_MAX) return -1;
    if (platform_seek_from_start(file, (uint32_t)position) != platform_ok) return -1;
    return fread(bytes, 1, count, file) == count ? 0 : -1;
}

static void apply_mix_tag(med_mix_info* info, uint32_t tag, uint32_t value)
{
    switch (tag & 0x1FFFFFFFu) {
    case 1: info->echo_type = (int32_t)value; break;
    case 2: info->echo_length = (int32_t)value; break;
    case 3: info->echo_depth = (int32_t)value; break;
    case 4: info->stereo_separation = (int8_t)(value & 0xFF); break;
    default: break;
    }
}

static void read_song_mix(FILE* file, med_mix_info* info, uint32_t song_at, uint32_t expansion_at)
{
    unsigned char word[4], song[16];
    if (read_at(file, (uint64_t)song_at + 524, word, 4) != 0) return;
    info->has_track_pans = read_be32(word) != 0;
    if (read_at(file, (uint64_t)song_at + 528, song, 16) != 0) return;
    info->free_pan = (read_be32(song) & 2u) ? 1 : 0;
    info->echo_type = song[8];
    info->echo_depth = song[9];
    info->echo_length = song[10] * 256 + song[11];
    info->stereo_separation = (int8_t)song[12];

    if (expansion_at == 0) return;
    if (read_at(file, (uint64_t)expansion_at + 72, word, 4) != 0) return;
    uint32_t list_pointer_at = read_be32(word);
    if (list_pointer_at == 0 || read_at(file, list_pointer_at, word, 4) != 0) return;
    uint32_t tags_at = read_be32(word);
    if (tags_at == 0 || platform_seek_from_start(file, tags_at) != platform_ok) return;
    for (int entry = 0; entry < 32; entry++) {
        unsigned char pair[8];
        if (fread(pair, 1, 8, file) != 8) return;
        uint32_t tag = read_be32(pair), value = read_be32(pair + 4);
        if (tag == 0) return;
        if (tag & 0x80000000u) continue;
        apply_mix_tag(info, tag, value);
    }
}

load_result probe_med_mix_stream(FILE* file, med_mix_info* info)
{
    if (!info) return load_not_opened;
    *info = med_mix_info{0, 0, 0, 0, 1, 0, 0};
    if (!file) return load_not_opened;
    unsigned char header[52];
    if (fread(header, 1, sizeof header, file) != sizeof header) return load_not_med;
    if (memcmp(header, "MMD2", 4) == 0 || memcmp(header, "MMD3", 4) == 0) {
        info->mmd_version = header[3] - '0';
        read_song_mix(file, info, read_be32(header + 8), read_be32(header + 32));
    }
    if (info->echo_type != 1 && info->echo_type != 2) info->echo_type = 0;
    return load_ok;
}

load_result probe_med_mix(const char16_t* path, med_mix_info* info)
{
    // The stream reader sets the defaults and refuses a file that did not open.
    FILE* file = nullptr;
    if (!path || platform_open_read(path, &file) != platform_ok) return probe_med_mix_stream(nullptr, info);
    load_result result = probe_med_mix_stream(file, info);
    fclose(file);
    return result;
}
