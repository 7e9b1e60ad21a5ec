// Times as the player shows them: m:ss, or h:mm:ss from one hour on.
#pragma once

void format_time(int milliseconds, char* out, int capacity);
