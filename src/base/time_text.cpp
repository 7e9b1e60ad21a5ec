/*
 * Turns milliseconds into clock text by whole-number division, dropping part seconds.
 */
#include "base/time_text.h"

#include <stdio.h>

void format_time(int milliseconds, char* out, int capacity)
{
    if (!out || capacity < 1) return;
    int ms = milliseconds < 0 ? 0 : milliseconds;
    int s = ms / 1000, m = s / 60, h = m / 60;
    // 3725000 ms gives s = 3725, m = 62, h = 1: "1:02:05".
    if (h > 0) snprintf(out, (size_t)capacity, "%d:%02d:%02d", h, m - 60 * h, s - 60 * m);
    else snprintf(out, (size_t)capacity, "%d:%02d", m, s - 60 * m);
}
