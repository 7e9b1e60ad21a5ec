// The four user settings, their process-wide current values and how they reach the renderer.
#pragma once
#include <stdint.h>
#include <xmp.h>

struct player_settings {
    int32_t interpolation;  // 0 nearest, 1 linear, 2 spline
    int32_t separation;     // percent, 0..100
    int32_t amiga_filter;   // 0 or 1
    int32_t play_all;       // 0 or 1
};

// The defaults: linear interpolation, 100% separation, filter off, one song at a time.
player_settings default_settings(void);
// The one rule for valid values: interpolation 0..2, separation 0..100, the flags 0 or 1.
void clamp_settings(player_settings* settings);
void apply_player_settings(xmp_context context, const player_settings* settings);
// The separation a file plays at: the setting scaled by the file's own stereo separation
// (-4..4, 0 when the file has none), truncated toward zero. Below 0 reads as mono.
int32_t separation_for_file(int32_t separation, int32_t file_separation);

// The current settings are this floor's own: written on the player's thread only (init hook,
// settings dialog) and read by the decode thread, one atomic word each.
// A copy of the four current values, the way every caller hands settings on.
player_settings copy_current_settings(void);
// Stores a whole record as the current settings, clamped.
void store_current_settings(const player_settings* settings);
// "Play every song" alone, for readers that need only it (one word, read at any time).
int32_t current_play_all(void);
