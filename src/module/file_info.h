// Titles and lengths as the player's playlist shows them.
#pragma once
#include <stdint.h>
#include <xmp.h>
#include "host/plugin_record.h"

struct module_summary;

void VQ_HOOK describe_file(const char16_t* path, char16_t* title, int* length_ms);
void format_title(char16_t* destination, int32_t capacity, const char16_t* path,
                  const module_summary* summary, int32_t song, int32_t play_all);

// For a loaded module whose song table gave no positive length: starts the player only to
// read libxmp's total time, stores it as the first song's duration when it is positive and
// returns the length measured again; otherwise returns length unchanged.
int32_t length_from_total_time(xmp_context context, module_summary* summary, int32_t play_all,
                               int32_t length);
