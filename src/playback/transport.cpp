// The player's transport hooks. Those that change the playback run under the transport lock,
// so that a play or stop on another of the player's threads never comes between; those that
// only read (length, position, paused) take no lock and never wait. A seek is posted for the
// decode thread, never carried out here.
#include "playback/transport.h"

#include "playback/output_device.h"
#include "playback/playback_state.h"

void VQ_HOOK pause_hook(void)
{
    playback_transport_enter();
    // The flag first, so the thread renders nothing more for a paused output.
    playback.pause_flag.exchange(1);
    output_pause(playback.output, 1);
    playback_transport_leave();
}

void VQ_HOOK unpause_hook(void)
{
    playback_transport_enter();
    // The output first, so the thread renders again only for a running output.
    output_pause(playback.output, 0);
    playback.pause_flag.exchange(0);
    playback_transport_leave();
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
    // the song's end; the position shown never passes a known length shown beside it. An
    // unknown length (0) holds nothing back: the clock is the output's.
    int t = output_played_ms(playback.output);
    int32_t length = playback.length_ms.load();
    return length > 0 && t > length ? length : t;
}

void VQ_HOOK set_output_time_hook(int time_ms)
{
    playback_transport_enter();
    if (playback.thread) playback.seek_request.exchange(time_ms < 0 ? 0 : time_ms);
    playback_transport_leave();
}

void VQ_HOOK set_volume_hook(int volume)
{
    if (volume < 0) volume = 0;
    if (volume > 255) volume = 255;
    playback_transport_enter();
    playback.volume = volume;
    output_set_volume(playback.output, volume);
    playback_transport_leave();
}

void VQ_HOOK set_pan_hook(int pan)
{
    if (pan < -127) pan = -127;
    if (pan > 127) pan = 127;
    playback_transport_enter();
    playback.pan = pan;
    output_set_pan(playback.output, pan);
    playback_transport_leave();
}
