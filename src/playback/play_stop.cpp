// Not built yet: playback is refused until the play path exists.
#include "playback/play_stop.h"

int VQ_HOOK play_hook(const char16_t*) { return -1; }
void VQ_HOOK stop_hook(void) { stop_playback(); }
int stop_playback(void) { return 0; }
