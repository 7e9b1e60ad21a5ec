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

// The current settings: aligned words written on the player's thread only (init hook,
// settings dialog); the decode thread reads them after taking settings_changed. Both sides
// go through copy_current_settings and store_current_settings, which move each word whole.
extern player_settings current_settings;

void clamp_settings(void);
void sanitize_settings(player_settings* destination, const player_settings* source);
void apply_player_settings(xmp_context context, const player_settings* settings);
// A copy of the four current values, the way every caller hands settings on.
player_settings copy_current_settings(void);
// Stores the four values as the current settings (not clamped: clamp_settings follows).
void store_current_settings(const player_settings* settings);
