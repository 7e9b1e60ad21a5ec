#pragma once
#include <stdint.h>
#include "platform/platform.h"

enum {
    settings_id_interpolation = 2101,
    settings_id_separation = 2102,
    settings_id_amiga_filter = 2103,
    settings_id_play_all = 2104,
};

intptr_t VQ_CALLBACK settings_dialog_proc(void* dialog, unsigned message, uintptr_t wparam, intptr_t lparam);
