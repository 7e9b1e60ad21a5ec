// libxmp's stream callbacks over a standard file stream. Reads go to the file at the stream's
// own position; seeks only move that position, so that a seek the load does not follow with
// a read costs nothing.
#include "module/module_stream.h"

#include "platform/platform.h"

load_result module_stream_open(module_stream* stream, FILE* file)
{
    if (!stream || !file) return load_not_opened;
    int64_t size = 0;
    if (platform_file_size(file, &size) != platform_ok) return load_unreadable;
    stream->file = file;
    stream->size = size > (int64_t)module_stream_max_bytes ? module_stream_max_bytes : (uint32_t)size;
    stream->position = 0;
    stream->file_at_position = 0;
    return load_ok;
}

static unsigned long stream_read(void* destination, unsigned long length, unsigned long count, void* raw)
{
    module_stream* stream = (module_stream*)raw;
    if (length == 0 || count == 0) return 0;
    if (length == 1 && count == libxmp_checksum_block && stream->position == 0) return 0;
    uint32_t left = stream->size > stream->position ? stream->size - stream->position : 0;
    if (count > left / length) count = left / length;
    if (count == 0) return 0;
    if (!stream->file_at_position) {
        if (platform_seek_from_start(stream->file, stream->position) != platform_ok) return 0;
        stream->file_at_position = 1;
    }
    size_t got = fread(destination, length, count, stream->file);
    stream->position += (uint32_t)(got * length);
    if (got < count) stream->file_at_position = 0;  // part of an element may have been taken
    return (unsigned long)got;
}

static int stream_seek(void* raw, long offset, int whence)
{
    module_stream* stream = (module_stream*)raw;
    int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? (int64_t)stream->position
                 : whence == SEEK_END ? (int64_t)stream->size : -1;
    if (base < 0) return -1;
    int64_t target = base + (int64_t)offset;
    if (target < 0 || target > (int64_t)module_stream_max_bytes) return -1;
    if ((uint32_t)target != stream->position) {
        stream->position = (uint32_t)target;
        stream->file_at_position = 0;
    }
    return 0;
}

static long stream_tell(void* raw) { return (long)((module_stream*)raw)->position; }

int module_stream_load(xmp_context context, module_stream* stream)
{
    if (!context || !stream) return -XMP_ERROR_SYSTEM;
    xmp_callbacks callbacks;
    callbacks.read_func = stream_read;
    callbacks.seek_func = stream_seek;
    callbacks.tell_func = stream_tell;
    callbacks.close_func = nullptr;  // the file belongs to the caller
    return xmp_load_module_from_callbacks(context, stream, callbacks);
}
