// Not built yet: no title and no length.
#include "module/file_info.h"

void VQ_HOOK describe_file(const char16_t*, char16_t* title, int* length_ms)
{
    if (title) title[0] = 0;
    if (length_ms) *length_ms = -1;
}
