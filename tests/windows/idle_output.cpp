/*
 * Each callback that returns a value gives a fixed answer: 1 for playing, 0 for opening, writing,
 * room and time. No state is kept, so the one table can serve repeated openings, and both time
 * slots share a function.
 */
#include "idle_output.h"

namespace {

int VQ_HOOK out_open(int, int, int, int, int) { return 0; }
void VQ_HOOK out_close(void) {}
int VQ_HOOK out_write(char*, int) { return 0; }
int VQ_HOOK out_can_write(void) { return 0; }
int VQ_HOOK out_is_playing(void) { return 1; }
int VQ_HOOK out_pause(int) { return 0; }
void VQ_HOOK out_set_volume(int) {}
void VQ_HOOK out_set_pan(int) {}
void VQ_HOOK out_flush(int) {}
int VQ_HOOK out_time(void) { return 0; }

}  // namespace

output_module idle_output = {0, nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, out_open,       out_close,   out_write, out_can_write, out_is_playing,
                             out_pause,  out_set_volume, out_set_pan, out_flush, out_time,      out_time};
