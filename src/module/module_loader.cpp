// Not built yet: nothing loads.
#include "module/module_loader.h"

void init_loader_lock(void) {}
void delete_loader_lock(void) {}
int32_t load_module_locked(xmp_context, const char16_t*, const player_settings*, int) { return -1; }
int is_med_type(const char*) { return 0; }
int build_module_summary(xmp_context, module_summary*) { return -1; }
void free_module_summary(module_summary*) {}
int32_t song_length_ms(const module_summary*, int, int32_t) { return 0; }
void module_folder_of(const char16_t*, char16_t* folder, int capacity)
{
    if (folder && capacity > 0) folder[0] = 0;
}
