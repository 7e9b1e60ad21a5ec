// Reads the instrument names of MED 1.12, 2.00 and 2.10 song files the way libxmp reads them,
// and asks the system whether any of them leads to a file that is not a regular one. Every
// name is checked, whether or not the module keeps that instrument's sample itself: a module
// file whose instrument shares its name with a FIFO beside it is refused with the song files.
#include "module/instrument_files.h"

#include <stdint.h>
#include <string.h>

#include "platform/platform.h"

enum {
    stored_name_max = 255,  // MED 2.10 gives a name a length byte
    med2_name_bytes = 40,
    med2_instruments = 31,
    med3_instruments = 32,
    med4_instruments = 64,
    name_kept = instrument_file_name_capacity - 1,
};

bool instrument_file_name(const unsigned char* stored, int length, char out[instrument_file_name_capacity])
{
    if (!stored || !out) return false;
    char name[instrument_file_name_capacity];
    int n = 0;
    for (; n < length && n < name_kept && stored[n]; n++)
        name[n] = stored[n] >= 0x20 && stored[n] <= 0x7E ? (char)stored[n] : '.';
    while (n > 0 && name[n - 1] == ' ') n--;
    name[n] = 0;
    if (n == 0 || strcmp(name, ".") == 0 || strstr(name, "..") || name[0] == '\\' || name[0] == '/' ||
        name[0] == ':')
        return false;
    int colon_taken = 0;
    for (int i = 0; i < n; i++) {
        char c = name[i];
        if (c == ':' && i > 0 && !colon_taken) {
            // "ST-01:sample" names a folder; a colon at the end or before a separator a root.
            if (!name[i + 1] || name[i + 1] == '/' || name[i + 1] == '\\') return false;
            colon_taken = 1;
            c = '/';
        } else if (c == '\\') {
            c = '/';
        }
        out[i] = c;
    }
    out[n] = 0;
    return true;
}

static bool names_special(const char16_t* folder, const unsigned char* stored, int length)
{
    char name[instrument_file_name_capacity];
    return instrument_file_name(stored, length, name) && platform_names_special_file(folder, name);
}

static bool read_byte(FILE* file, unsigned char* byte)
{
    int c = fgetc(file);
    if (c == EOF) return false;
    *byte = (unsigned char)c;
    return true;
}

// MED 1.12: a 40-byte slot for the absent instrument 0, then 31 names of 40 bytes.
static bool med2_names_special(FILE* file, const char16_t* folder)
{
    unsigned char stored[med2_name_bytes];
    if (fread(stored, 1, med2_name_bytes, file) != med2_name_bytes) return false;
    for (int i = 0; i < med2_instruments; i++) {
        if (fread(stored, 1, med2_name_bytes, file) != med2_name_bytes) return false;
        if (names_special(folder, stored, med2_name_bytes)) return true;
    }
    return false;
}

// MED 2.00: 32 names, each up to its 0 byte or 40 bytes.
static bool med3_names_special(FILE* file, const char16_t* folder)
{
    for (int i = 0; i < med3_instruments; i++) {
        unsigned char stored[med2_name_bytes];
        int n = 0;
        while (n < med2_name_bytes) {
            if (!read_byte(file, &stored[n])) return false;
            if (stored[n++] == 0) break;
        }
        if (names_special(folder, stored, n)) return true;
    }
    return false;
}

// MED 2.10: a byte whose set bits say which mask bytes follow; the mask's set bits, from the
// top, the instruments present. Each holds flags, a counted name, and the fields whose flag
// bits are clear.
static bool med4_names_special(FILE* file, const char16_t* folder)
{
    unsigned char present = 0;
    if (!read_byte(file, &present)) return false;
    uint64_t mask = 0;
    int mask_bytes = 0;
    for (int i = 0; present != 0 && i < 8; i++, present = (unsigned char)(present << 1)) {
        if (!(present & 0x80)) continue;
        unsigned char byte = 0;
        if (!read_byte(file, &byte)) return false;
        mask = mask << 8 | byte;
        mask_bytes++;
    }
    if (mask_bytes > 0) mask <<= 8 * (8 - mask_bytes);
    for (int i = 0; mask != 0 && i < med4_instruments; i++, mask <<= 1) {
        if (!(mask & 0x8000000000000000ull)) continue;
        unsigned char flags = 0, length = 0;
        unsigned char stored[stored_name_max];
        if (!read_byte(file, &flags) || !read_byte(file, &length)) return false;
        if (fread(stored, 1, length, file) != length) return false;
        if (names_special(folder, stored, length)) return true;
        int skipped = (flags & 0x01 ? 0 : 2) + (flags & 0x02 ? 0 : 2) + (flags & 0x04 ? 0 : 1) +
                      (flags & 0x08 ? 0 : 1) + (flags & 0x30 ? 0 : 1) + (flags & 0x40 ? 0 : 1);
        if (fseek(file, skipped, SEEK_CUR) != 0) return false;
    }
    return false;
}

bool names_special_instrument_file(FILE* file, const char16_t* folder)
{
    if (!file || !folder) return false;
    unsigned char magic[4];
    if (platform_seek_from_start(file, 0) != platform_ok || fread(magic, 1, 4, file) != 4) return false;
    if (memcmp(magic, "MED", 3) != 0) return false;
    if (magic[3] == 2) return med2_names_special(file, folder);
    if (magic[3] == 3) return med3_names_special(file, folder);
    if (magic[3] == 4) return med4_names_special(file, folder);
    return false;
}
