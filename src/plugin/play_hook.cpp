#include "plugin/play_hook.h"

#include "playback/play_stop.h"
#include "plugin/plugin_entry.h"

host_services host_services_given(void)
{
    host_services host = {};
    host.main_window = the_plugin.main_window;
    // The player picks its output again before every play, so it is read here, at the play.
    host.output = the_plugin.output;
    host.vis_init = the_plugin.vis_init;
    host.vis_deinit = the_plugin.vis_deinit;
    host.vis_set_info = the_plugin.vis_set_info;
    host.add_pcm_first = the_plugin.add_pcm_first;
    host.add_pcm_second = the_plugin.add_pcm_second;
    host.dsp_is_active = the_plugin.dsp_is_active;
    host.dsp_do_samples = the_plugin.dsp_do_samples;
    host.set_info = the_plugin.set_info;
    return host;
}

int VQ_HOOK play_hook(const char16_t* path)
{
    host_services host = host_services_given();
    // The player reads 0 as playing and anything else as a file that cannot be played.
    return playback_play(path, &host) == playback_done ? 0 : -1;
}
