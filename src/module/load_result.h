// How the module floor says whether reading a file worked: a load, a summary, a probe of a
// header. A question about what was read answers bool.
#pragma once
#include <stdint.h>

enum load_result : int32_t {
    load_ok = 0,
    load_not_opened = -1,  // bad arguments, or the file could not be opened
    load_not_med = -2,     // it is not a MED or OctaMED module (libxmp loaded another kind, or
                           // the file holds no such header)
    load_unreadable = -3,  // libxmp could not load the file
    // The load entered the module's folder and the process could not return to the folder it
    // was in (only where a load enters the folder: Windows, for a folder that libxmp's 8-bit
    // file functions cannot name). Nothing is loaded then.
    load_folder_lost = -4,
    // An instrument file the module names is not a regular file (a FIFO, a device): libxmp
    // would open it and could wait for ever, so it is never loaded.
    load_special_instrument = -5,
};
