/*
 * Streams audio into a temporary file beside the target, behind a 44-byte placeholder header, then
 * renames it onto the target. The calls run in order: wav_open, wav_set_limit if wanted,
 * wav_append per block, wav_finish to write the real header and close, then wav_keep. wav_discard
 * gives the recording up instead. A failed write does not stop the stream: it sets failed, and
 * wav_finish reports it. wav_keep does not look at failed, so the caller has to check wav_finish's
 * result first.
 */
#include "wav_writer.h"

#include <stdio.h>

#include "host_os.h"
#include "base/text16.h"

// The RIFF size field counts the 36 bytes of header after it and the data.
static const int64_t riff_max_data_bytes = 0xFFFFFFFFll - 36;

int64_t wav_format_limit(int frame_bytes)
{
    if (frame_bytes < 1) frame_bytes = 1;
    // Rounds down to whole frames: for 4-byte frames 4294967259 becomes 4294967256.
    return riff_max_data_bytes / frame_bytes * frame_bytes;
}

void wav_set_limit(wav_writer* wav, int64_t bytes, int frame_bytes)
{
    if (frame_bytes < 1) frame_bytes = 1;
    int64_t format = wav_format_limit(frame_bytes);
    // A negative size asks for the format's own limit. Otherwise 1001 bytes with 4-byte frames
    // become 1000, and 0 stays 0, so that nothing is accepted.
    if (bytes < 0 || bytes > format) bytes = format;
    wav->limit_bytes = bytes / frame_bytes * frame_bytes;
}

// A name for the temporary file that the system takes: ".NAME.PID-N.part", or, when that
// would pass the limit on a name, NAME cut at a whole character and marked with a hash of the
// whole name, ".NA~HASH.PID-N.part", so that two long targets in one folder do not meet.
static int temporary_name(const char16_t* name, const char16_t* tail, char16_t* out, int capacity)
{
    text16_format(out, capacity, u".%s%s", name, tail);
    if (host_name_units(out) >= 0 && host_name_units(out) <= host_name_limit) return 0;
    uint32_t hash = 2166136261u;  // FNV-1a over the UTF-16 units
    // Hashed before the cut, so names that differ only in the part cut off still get different
    // marks, barring a collision.
    for (const char16_t* p = name; *p; p++) hash = (hash ^ *p) * 16777619u;
    char mark[16];
    snprintf(mark, sizeof mark, "~%08x", (unsigned)hash);
    char16_t mark16[16];
    utf8_to_text16(mark, mark16, 16);
    char16_t kept[host_path_capacity];
    text16_copy(kept, host_path_capacity, name);
    // From the full length down, so the longest beginning that fits wins. At 0 units just the mark
    // and tail remain; if even they are too long, the result is -1.
    for (int units = text16_length(kept); units >= 0; units--) {
        // Never between the halves of a surrogate pair.
        if (units > 0 && kept[units - 1] >= 0xD800 && kept[units - 1] <= 0xDBFF) continue;
        kept[units] = 0;
        text16_format(out, capacity, u".%s%s%s", kept, mark16, tail);
        int length = host_name_units(out);
        if (length >= 0 && length <= host_name_limit) return 0;
    }
    return -1;
}

// Beside the target, so that the rename stays on its volume.
static FILE* create_temporary(wav_writer* wav)
{
    const char16_t* name = text16_file_part(wav->target);
    // The folder's length with its separator: 4 for "out/a.wav", 0 for a bare name.
    int folder_units = (int)(name - wav->target);
    for (int attempt = 0; attempt < 100; attempt++) {
        char tail[48];
        snprintf(tail, sizeof tail, ".%d-%d.part", host_process_id(), attempt);
        char16_t tail16[48];
        utf8_to_text16(tail, tail16, 48);
        char16_t file[host_path_capacity];
        if (temporary_name(name, tail16, file, host_path_capacity) != 0) return nullptr;
        if (folder_units + text16_length(file) >= host_path_capacity) return nullptr;
        // The capacity counts the terminator, so folder_units + 1 copies exactly the folder part.
        text16_copy(wav->temporary, folder_units + 1, wav->target);
        text16_append(wav->temporary, host_path_capacity, file);
        // A failure with something already at that path means the name is taken, and the next
        // attempt number is tried.
        FILE* opened = host_create_new_file(wav->temporary);
        if (opened) return opened;
        if (host_path_kind(wav->temporary) == host_path_none) break;  // not a clash: the folder refuses
    }
    wav->temporary[0] = 0;
    return nullptr;
}

int wav_open(wav_writer* wav, const char16_t* path)
{
    wav->data_bytes = 0;
    wav->limit_bytes = wav_format_limit(1);
    wav->failed = 0;
    text16_copy(wav->target, host_path_capacity, path);
    wav->file = create_temporary(wav);
    if (!wav->file) return -1;
    // setvbuf has to come before the first write. The stream uses the buffer inside wav until
    // fclose, so the struct must not move or go away while the file is open.
    setvbuf(wav->file, wav->io_buffer, _IOFBF, sizeof wav->io_buffer);
    uint8_t header[44] = {0};
    // The zeros hold the place, so audio starts at byte 44. A failure here still returns 0 and
    // shows up in wav_finish.
    if (fwrite(header, 1, sizeof header, wav->file) != sizeof header) wav->failed = 1;
    return 0;
}

int wav_append(wav_writer* wav, const uint8_t* bytes, int count)
{
    if (!wav->file || count <= 0) return count > 0 ? count : 0;
    int64_t room = wav->limit_bytes - wav->data_bytes;
    // With a limit of 1000, 900 bytes written and 200 offered, 100 are taken and 100 returned as
    // left out.
    int taken = room < count ? (int)(room > 0 ? room : 0) : count;
    if (taken > 0) {
        if (fwrite(bytes, 1, (size_t)taken, wav->file) != (size_t)taken) wav->failed = 1;
        wav->data_bytes += taken;
    }
    return count - taken;
}

// Little-endian whatever the machine's own order: 44100 (0xAC44) is stored as 44 AC 00 00.
static void put32(uint8_t* at, uint32_t v)
{
    at[0] = (uint8_t)v, at[1] = (uint8_t)(v >> 8), at[2] = (uint8_t)(v >> 16), at[3] = (uint8_t)(v >> 24);
}

static void put16(uint8_t* at, uint32_t v) { at[0] = (uint8_t)v, at[1] = (uint8_t)(v >> 8); }

int wav_finish(wav_writer* wav, int rate, int channels, int bits)
{
    if (!wav->file) return -1;
    uint32_t data = (uint32_t)wav->data_bytes;
    uint8_t h[44];
    int block = channels * bits / 8;
    h[0] = 'R', h[1] = 'I', h[2] = 'F', h[3] = 'F';
    // Cannot wrap, because the limit keeps data at or below 0xFFFFFFFF - 36.
    put32(h + 4, 36 + data);
    h[8] = 'W', h[9] = 'A', h[10] = 'V', h[11] = 'E';
    h[12] = 'f', h[13] = 'm', h[14] = 't', h[15] = ' ';
    put32(h + 16, 16);
    put16(h + 20, 1);  // PCM
    put16(h + 22, (uint32_t)channels);
    put32(h + 24, (uint32_t)rate);
    // Bytes per second: 44100 Hz, 2 channels and 16 bits give a block of 4 and 176400 here.
    put32(h + 28, (uint32_t)(rate * block));
    put16(h + 32, (uint32_t)block);
    put16(h + 34, (uint32_t)bits);
    h[36] = 'd', h[37] = 'a', h[38] = 't', h[39] = 'a';
    put32(h + 40, data);
    int failed = wav->failed;
    if (fseek(wav->file, 0, SEEK_SET) != 0 || fwrite(h, 1, sizeof h, wav->file) != sizeof h) failed = 1;
    // fclose writes out what is still buffered, so a full disk may show only now.
    if (fclose(wav->file) != 0) failed = 1;
    wav->file = nullptr;
    return failed ? -1 : 0;
}

int wav_keep(wav_writer* wav)
{
    // Refuses while the file is open or when no temporary file is left, so wav_finish must come
    // first.
    if (wav->file || !wav->temporary[0]) return -1;
    if (host_replace_file(wav->temporary, wav->target) != 0) {
        wav_discard(wav);
        return -1;
    }
    wav->temporary[0] = 0;
    return 0;
}

void wav_discard(wav_writer* wav)
{
    // Closed before removal, as some systems refuse to remove an open file. Clearing both fields
    // makes a second call do nothing.
    if (wav->file) fclose(wav->file);
    wav->file = nullptr;
    if (wav->temporary[0]) host_remove_file(wav->temporary);
    wav->temporary[0] = 0;
}
