// Not built yet: nothing plays, so the transport reports idle values.
#include "playback/transport.h"

void VQ_HOOK pause_hook(void) {}
void VQ_HOOK unpause_hook(void) {}
int VQ_HOOK is_paused_hook(void) { return 0; }
int VQ_HOOK length_hook(void) { return 0; }
int VQ_HOOK output_time_hook(void) { return 0; }
void VQ_HOOK set_output_time_hook(int) {}
void VQ_HOOK set_volume_hook(int) {}
void VQ_HOOK set_pan_hook(int) {}
