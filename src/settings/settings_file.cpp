// Not built yet: the settings file is neither read nor written; settings keep their defaults.
#include "settings/settings_file.h"

#include "module/module_loader.h"
#include "playback/play_stop.h"

void settings_ini_path(char16_t* buffer, int capacity)
{
    if (buffer && capacity > 0) buffer[0] = 0;
}
int VQ_HOOK init_hook(void)
{
    init_loader_lock();
    return 0;
}
void VQ_HOOK configure_hook(void*) {}
void VQ_HOOK quit_hook(void)
{
    stop_playback();
    delete_loader_lock();
}
