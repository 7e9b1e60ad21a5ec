// Not built yet: no settings file on Linux.
#include "platform/platform.h"

int platform_ini_read_int(const char16_t*, const char16_t*, const char16_t*, int fallback) { return fallback; }
int platform_ini_write_string(const char16_t*, const char16_t*, const char16_t*, const char16_t*) { return -1; }
