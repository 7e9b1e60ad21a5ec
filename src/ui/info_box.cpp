// Not built yet: the info and About boxes show nothing.
#include "ui/info_box.h"

int VQ_HOOK show_info_box(const char16_t*, void*) { return 1; }
intptr_t VQ_CALLBACK info_dialog_proc(void*, unsigned, uintptr_t, intptr_t) { return 0; }
void VQ_HOOK show_about(void*) {}
