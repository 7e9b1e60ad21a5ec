/*
 * Declares the procedure that handles the settings dialog's window messages.
 */
#pragma once
#include <stdint.h>
#include "platform/platform.h"

#include "ui/control_ids.h"

intptr_t VQ_CALLBACK settings_dialog_proc(void* dialog, unsigned message, uintptr_t wparam, intptr_t lparam);
