// Titles and lengths as the player's playlist shows them.
#pragma once
#include <stdint.h>
#include "host/plugin_record.h"

struct module_summary;

void VQ_HOOK describe_file(const char16_t* path, char16_t* title, int* length_ms);
void format_title(char16_t* destination, int32_t capacity, const char16_t* path,
                  const module_summary* summary, int32_t song, int32_t play_all);
void format_duration(char16_t* destination, int32_t capacity, int32_t milliseconds);
const char16_t* path_file_part(const char16_t* path);
