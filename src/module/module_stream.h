// Hands libxmp an open module file through its stream callbacks, so that a load costs what
// the module holds and not what the file measures.
#pragma once
#include "module/load_result.h"
#include <stdint.h>
#include <stdio.h>
#include <xmp.h>

// libxmp reads in bytes whose positions are longs (32 bits on Windows), and MED and OctaMED
// address their parts with 32-bit offsets: a module lives in the first 2 GiB - 1 bytes of
// its file, and the stream shows libxmp no more than those. No real module comes near that
// (16-bit samples make tens of megabytes), so no module is refused for its size.
enum : uint32_t { module_stream_max_bytes = 0x7FFFFFFFu };

// libxmp checksums the whole file after every successful load, reading it from the start in
// blocks of this many bytes. The plug-in never uses that checksum, and on a file that holds
// far more than its module it is nearly all of the cost, so that pass is answered with the
// end of the file.
enum { libxmp_checksum_block = 16384 };

struct module_stream {
    FILE* file;
    uint32_t size;      // bytes shown to libxmp
    uint32_t position;  // where libxmp's next read starts
    int file_at_position;  // 1 when the file's own position is position
};

// Starts a stream over an open file (positioned anywhere): load_ok, or load_unreadable when
// its size is unknown.
load_result module_stream_open(module_stream* stream, FILE* file);
// xmp_load_module_from_callbacks over the stream; the caller closes the file afterwards.
int module_stream_load(xmp_context context, module_stream* stream);
