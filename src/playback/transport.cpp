// The player's transport hooks. They touch only the playback_state and the output; a seek is
// posted for the decode thread, never carried out here.
#include "playback/transport.h"

#include "playback/playback_state.h"

static output_module* open_output(void)
{
    return playback.output_open ? the_plugin.output : nullptr;
}

void VQ_HOOK pause_hook(void)
{
    // The flag first, so the thread renders nothing more for a paused output.
    playback.pause_flag.exchange(1);
    if (output_module* out = open_output()) out->pause(1);
}

void VQ_HOOK unpause_hook(void)
{
    // The output first, so the thread renders again only for a running output.
    if (output_module* out = open_output()) out->pause(0);
    playback.pause_flag.exchange(0);
}

int VQ_HOOK is_paused_hook(void)
{
    return playback.pause_flag.load() != 0 ? 1 : 0;
}

int VQ_HOOK length_hook(void)
{
    int32_t length = playback.length_ms.load();
    return length > 0 ? length : 0;
}

int VQ_HOOK output_time_hook(void)
{
    output_module* out = open_output();
    if (!out) return 0;
    // The last block is rendered whole, so the output's clock can run a few milliseconds past
    // the song's end; the position shown never passes the length shown beside it.
    int t = out->output_time();
    int32_t length = playback.length_ms.load();
    return length > 0 && t > length ? length : t;
}

void VQ_HOOK set_output_time_hook(int time_ms)
{
    if (!playback.thread) return;
    playback.seek_request.exchange(time_ms < 0 ? 0 : time_ms);
}

void VQ_HOOK set_volume_hook(int volume)
{
    if (volume < 0) volume = 0;
    if (volume > 255) volume = 255;
    playback.volume = volume;
    if (output_module* out = open_output()) out->set_volume(volume);
}

void VQ_HOOK set_pan_hook(int pan)
{
    if (pan < -127) pan = -127;
    if (pan > 127) pan = 127;
    playback.pan = pan;
    if (output_module* out = open_output()) out->set_pan(pan);
}
