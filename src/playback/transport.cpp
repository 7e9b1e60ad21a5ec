// The player's transport hooks. They touch only the playback_state and the output; a seek is
// posted for the decode thread, never carried out here.
#include "playback/transport.h"

#include "playback/output_device.h"
#include "playback/playback_state.h"

void VQ_HOOK pause_hook(void)
{
    // The flag first, so the thread renders nothing more for a paused output.
    playback.pause_flag.exchange(1);
    output_pause(playback.output, 1);
}

void VQ_HOOK unpause_hook(void)
{
    // The output first, so the thread renders again only for a running output.
    output_pause(playback.output, 0);
    playback.pause_flag.exchange(0);
}

int VQ_HOOK is_paused_hook(void)
{
    return playback.pause_flag.load() != 0 ? 1 : 0;
}

int VQ_HOOK length_hook(void)
{
    // The player shows whole seconds and 0 as one second; only -1000 reads as "unknown".
    int32_t length = playback.length_ms.load();
    return length > 0 ? length : length_unknown_ms;
}

int VQ_HOOK output_time_hook(void)
{
    // The last block is rendered whole, so the output's clock can run a few milliseconds past
    // the song's end; the position shown never passes the length shown beside it.
    int t = output_played_ms(playback.output);
    int32_t length = playback.length_ms.load();
    return length >= 0 && t > length ? length : t;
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
    output_set_volume(playback.output, volume);
}

void VQ_HOOK set_pan_hook(int pan)
{
    if (pan < -127) pan = -127;
    if (pan > 127) pan = 127;
    playback.pan = pan;
    output_set_pan(playback.output, pan);
}
