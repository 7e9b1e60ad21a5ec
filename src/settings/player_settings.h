// The four user settings, their process-wide current values and how they reach the renderer.
#pragma once
#include <stdint.h>
#include <xmp.h>

#include <atomic>

struct player_settings {
    int32_t interpolation;  // 0 nearest, 1 linear, 2 spline
    int32_t separation;     // percent, 0..100
    int32_t amiga_filter;   // 0 or 1
    int32_t play_all;       // 0 or 1
};

// The current settings: words written on the player's thread only (init hook, settings
// dialog) and read by the decode thread, so each one is an atomic, loaded and stored whole.
struct current_player_settings {
    std::atomic<int32_t> interpolation;
    std::atomic<int32_t> separation;
    std::atomic<int32_t> amiga_filter;
    std::atomic<int32_t> play_all;
};
extern current_player_settings current_settings;

void clamp_settings(void);
void sanitize_settings(player_settings* destination, const player_settings* source);
void apply_player_settings(xmp_context context, const player_settings* settings);
// The separation a file plays at: the setting scaled by the file's own stereo separation
// (-4..4, 0 when the file has none), truncated toward zero. Below 0 reads as mono.
int32_t separation_for_file(int32_t separation, int32_t file_separation);
// A copy of the four current values, the way every caller hands settings on.
player_settings copy_current_settings(void);
// Stores the four values as the current settings (not clamped: clamp_settings follows).
void store_current_settings(const player_settings* settings);
