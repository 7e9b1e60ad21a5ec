// Times as the player shows them: m:ss, or h:mm:ss from one hour on. A negative time shows as
// 0:00; the text is cut to capacity - 1 bytes and always terminated.
#pragma once

void format_time(int milliseconds, char* out, int capacity);
