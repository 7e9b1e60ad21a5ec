// The instrument files that MED song files name: MED 1.12, 2.00 and 2.10 keep samples in
// files beside the module, which libxmp looks up by the instruments' names during the load.
#pragma once
#include <stdio.h>

enum { instrument_file_name_capacity = 32 };

// libxmp's rule from an instrument's stored name to the file it looks up: the first 31 bytes
// before a 0 (stored holds length bytes), bytes outside 0x20..0x7E as '.', trailing spaces
// dropped; a backslash, and the first colon after the first byte, become '/'. Whether a file
// is looked up for it (then the name is in out): not for an empty name, ".", "..", a leading
// separator or colon, a colon at the end or before a separator.
bool instrument_file_name(const unsigned char* stored, int length, char out[instrument_file_name_capacity]);

// Whether the module in the open file (at any position; left anywhere) is a MED song file one
// of whose instruments names something in folder that is not a regular file or a folder: a
// FIFO, a device or a link to one, which libxmp would open and could wait on for ever.
// Not for any other kind of file.
bool names_special_instrument_file(FILE* file, const char16_t* folder);
