/*
 * Holds the current settings in four process-wide atomics and pushes a settings record into a
 * running libxmp context. Values are clamped both on the way into the atomics and on the way to
 * the renderer, so either path takes an unchecked record. Readers get copies, not pointers into
 * the shared state.
 */
#include "settings/player_settings.h"

#include <atomic>

static struct {
    std::atomic<int32_t> interpolation;
    std::atomic<int32_t> separation;
    std::atomic<int32_t> amiga_filter;
    std::atomic<int32_t> play_all;
} current_settings = {{1}, {100}, {0}, {0}};

player_settings default_settings(void)
{
    return player_settings{1, 100, 0, 0};
}

void clamp_settings(player_settings* s)
{
    if (!s) return;
    if (s->interpolation < 0) s->interpolation = 0;
    else if (s->interpolation > 2) s->interpolation = 2;
    if (s->separation < 0) s->separation = 0;
    else if (s->separation > 100) s->separation = 100;
    s->amiga_filter = s->amiga_filter != 0;
    s->play_all = s->play_all != 0;
}

// Relaxed order keeps each word whole but does not tie the four together: a copy taken during a
// store can mix old and new values, each still in range.
static int32_t load_word(const std::atomic<int32_t>* word) { return word->load(std::memory_order_relaxed); }
static void store_word(std::atomic<int32_t>* word, int32_t value) { word->store(value, std::memory_order_relaxed); }

void store_current_settings(const player_settings* settings)
{
    if (!settings) return;
    player_settings s = *settings;
    clamp_settings(&s);
    store_word(&current_settings.interpolation, s.interpolation);
    store_word(&current_settings.separation, s.separation);
    store_word(&current_settings.amiga_filter, s.amiga_filter);
    store_word(&current_settings.play_all, s.play_all);
}

int32_t current_play_all(void)
{
    return load_word(&current_settings.play_all);
}

player_settings copy_current_settings(void)
{
    player_settings s;
    s.interpolation = load_word(&current_settings.interpolation);
    s.separation = load_word(&current_settings.separation);
    s.amiga_filter = load_word(&current_settings.amiga_filter);
    s.play_all = load_word(&current_settings.play_all);
    return s;
}

void apply_player_settings(xmp_context context, const player_settings* settings)
{
    if (!context || !settings) return;
    // A context that is only loaded (or empty) is left alone: libxmp takes these only
    // from a started player.
    if (xmp_get_player(context, XMP_PLAYER_STATE) < XMP_STATE_PLAYING) return;
    player_settings s = *settings;
    clamp_settings(&s);
    xmp_set_player(context, XMP_PLAYER_INTERP, s.interpolation);
    xmp_set_player(context, XMP_PLAYER_MIX, s.separation);
    xmp_set_player(context, XMP_PLAYER_DSP, s.amiga_filter ? XMP_DSP_LOWPASS : 0);
    // The flags are read back so that only the A500 bit changes; a negative result is an error
    // code, whose bits must not be written back as flags.
    int flags = xmp_get_player(context, XMP_PLAYER_CFLAGS);
    if (flags < 0) flags = 0;
    if (s.amiga_filter) flags |= XMP_FLAGS_A500;
    else flags &= ~XMP_FLAGS_A500;
    xmp_set_player(context, XMP_PLAYER_CFLAGS, flags);
}

int32_t separation_for_file(int32_t separation, int32_t file_separation)
{
    if (file_separation == 0 || file_separation < -4 || file_separation > 4) return separation;
    // Multiplying first keeps the precision: 50 with a file value of 3 gives 150 / 4 = 37. 100
    // with -4 gives -100, which clamp_settings later turns into 0.
    return separation * file_separation / 4;
}
