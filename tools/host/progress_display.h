// The playing position on a terminal: one line redrawn in place, time, length and a bar.
#pragma once

struct progress_display {
    int enabled;  // stdout is a terminal
    int shown;    // a progress line is on screen
    long long last_draw_ms;
};

void progress_start(progress_display* display, int enabled);
// Redraws at most ten times a second.
void progress_update(progress_display* display, long long now_ms, int position_ms, int length_ms, int paused, int level);
// Clears the line so that other text can be printed; the next update draws it again.
void progress_clear(progress_display* display);
