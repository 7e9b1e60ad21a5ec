// Modal dialogs built in memory: an empty template with caption, size and font; the dialog
// procedure creates its own controls.
#pragma once
#include <stdint.h>
#include "platform/platform.h"

enum { dialog_template_bytes = 256, dialog_caption_max_units = 40 };

// The library's instance, handed down at init: dialogs and their controls are made from it.
void set_dialog_instance(void* instance);
// Runs a modal dialog: the value it ended with. One that could not be created ends as cancelled
// (vq_idcancel).
intptr_t run_dialog(void* parent, const char16_t* caption, uint16_t width, uint16_t height,
                    platform_dialog_proc procedure, intptr_t init_parameter);
// A visible child control with the dialog's font; null when it could not be made.
void* add_child_control(void* parent, const char16_t* class_name, const char16_t* text, uint32_t style,
                        int x, int y, int width, int height, int id);
