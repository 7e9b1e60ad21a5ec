/*
 * Draws the playing position as one terminal line that each redraw overwrites. Start decides
 * whether anything is drawn, update limits the rate and redraws, and clear wipes the line before
 * other text.
 */
#include "progress_display.h"

#include <stdio.h>
#include <string.h>

#include "base/time_text.h"

enum { bar_width = 30 };

void progress_start(progress_display* display, int enabled)
{
    display->enabled = enabled;
    display->shown = 0;
    display->last_draw_ms = -1000;
}

void progress_update(progress_display* display, long long now_ms, int position_ms, int length_ms, int paused, int level)
{
    if (!display->enabled || now_ms - display->last_draw_ms < 100) return;
    display->last_draw_ms = now_ms;
    char position[32], length[32], bar[bar_width + 1], meter[9];
    format_time(position_ms, position, (int)sizeof position);
    format_time(length_ms, length, (int)sizeof length);
    // 45000 of 180000 ms gives 45000 * 30 / 180000 = 7 marks. The product is widened because it
    // passes the int range after about 19 hours.
    int filled = length_ms > 0 ? (int)((long long)position_ms * bar_width / length_ms) : 0;
    if (filled > bar_width) filled = bar_width;
    if (filled < 0) filled = 0;
    memset(bar, '#', (size_t)filled);
    memset(bar + filled, '-', (size_t)(bar_width - filled));
    bar[bar_width] = 0;
    // A small level meter when the visualisation hooks are fed; level is 0..32767 or -1.
    int bars = level < 0 ? 0 : (level * 8 + 32766) / 32767;
    // The bar count was rounded up, so level 1 already shows one mark, while 32767 shows eight and
    // not nine.
    for (int i = 0; i < 8; i++) meter[i] = i < bars ? '|' : ' ';
    meter[8] = 0;
    printf("\r\033[K  %s / %s [%s]%s%s%s", position, length, bar, level >= 0 ? " " : "", level >= 0 ? meter : "",
           paused ? "  paused" : "");
    fflush(stdout);
    display->shown = 1;
}

void progress_clear(progress_display* display)
{
    if (!display->shown) return;
    printf("\r\033[K");
    fflush(stdout);
    display->shown = 0;
    // Lets the next update draw at once instead of waiting out the 100 ms.
    display->last_draw_ms = -1000;
}
