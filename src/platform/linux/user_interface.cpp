// Windows, messages and dialogs on Linux: posted messages go to the host's own window
// record; dialogs are not built yet.
#include "platform/linux/headless.h"
#include "platform/platform.h"

void platform_post_message(void* window, unsigned message, uintptr_t wparam, intptr_t lparam)
{
    headless_host_window* host = (headless_host_window*)window;
    if (!host || host->magic != headless_host_window_magic || !host->on_post) return;
    host->on_post(host->context, message, wparam, lparam);
}

int platform_message_box(void*, const char16_t*, const char16_t*, unsigned) { return vq_idok; }

intptr_t platform_run_dialog_template(void*, const void*, void*, platform_dialog_proc, intptr_t) { return -1; }
void* platform_create_control(void*, const char16_t*, const char16_t*, uint32_t, int, int, int, int, int, void*)
{
    return nullptr;
}
intptr_t platform_send_message(void*, unsigned, uintptr_t, intptr_t) { return 0; }
void* platform_dialog_item(void*, int) { return nullptr; }
void platform_end_dialog(void*, intptr_t) {}
void platform_set_user_data(void*, intptr_t) {}
intptr_t platform_get_user_data(void*) { return 0; }
