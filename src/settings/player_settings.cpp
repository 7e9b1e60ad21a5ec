#include "settings/player_settings.h"

player_settings current_settings = {1, 100, 0, 0};

static void clamp_into(player_settings* s)
{
    if (s->interpolation < 0) s->interpolation = 0;
    else if (s->interpolation > 2) s->interpolation = 2;
    if (s->separation < 0) s->separation = 0;
    else if (s->separation > 100) s->separation = 100;
    s->amiga_filter = s->amiga_filter != 0;
    s->play_all = s->play_all != 0;
}

void clamp_settings(void)
{
    clamp_into(&current_settings);
}

void sanitize_settings(player_settings* destination, const player_settings* source)
{
    *destination = *source;
    clamp_into(destination);
}

player_settings copy_current_settings(void)
{
    return current_settings;
}

void apply_player_settings(xmp_context context, const player_settings* settings)
{
    if (!context || !settings) return;
    // A context that is only loaded (or empty) is left alone: libxmp takes these only
    // from a started player.
    if (xmp_get_player(context, XMP_PLAYER_STATE) < XMP_STATE_PLAYING) return;
    player_settings s;
    sanitize_settings(&s, settings);
    xmp_set_player(context, XMP_PLAYER_INTERP, s.interpolation);
    xmp_set_player(context, XMP_PLAYER_MIX, s.separation);
    xmp_set_player(context, XMP_PLAYER_DSP, s.amiga_filter ? XMP_DSP_LOWPASS : 0);
    int flags = xmp_get_player(context, XMP_PLAYER_CFLAGS);
    if (flags < 0) flags = 0;
    if (s.amiga_filter) flags |= XMP_FLAGS_A500;
    else flags &= ~XMP_FLAGS_A500;
    xmp_set_player(context, XMP_PLAYER_CFLAGS, flags);
}
