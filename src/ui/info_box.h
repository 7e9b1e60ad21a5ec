// The info box of a module file, with its song chooser, and the About box.
#pragma once
#include <stdint.h>
#include "base/plugin_record.h"
#include "module/module_loader.h"
#include "platform/platform.h"

#include "ui/control_ids.h"

enum { info_text_units = 6000 };

struct info_box_params {
    char16_t info_text[info_text_units];
    int32_t song_count;
    int32_t song_durations[summary_max_songs];
    int32_t selected_song;
    int32_t is_playing_file;
    char16_t path[1024];  // the file the box shows; its songs are chosen only while it plays
};

int VQ_HOOK show_info_box(const char16_t* path, void* parent);
intptr_t VQ_CALLBACK info_dialog_proc(void* dialog, unsigned message, uintptr_t wparam, intptr_t lparam);
void VQ_HOOK show_about(void* parent);
