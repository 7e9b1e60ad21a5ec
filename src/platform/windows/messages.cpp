// Messages to the player's window and message boxes.
#include <windows.h>

#include "platform/platform.h"

void platform_post_message(void* window, unsigned message, uintptr_t wparam, intptr_t lparam)
{
    // PostMessageW with no window would post to the calling thread's own queue.
    if (!window) return;
    PostMessageW((HWND)window, message, (WPARAM)wparam, (LPARAM)lparam);
}

platform_result platform_send_to_own_window(void* window, unsigned message, uintptr_t wparam, intptr_t lparam,
                                            intptr_t* answer)
{
    if (!window || !answer) return platform_refused;
    DWORD owner = GetWindowThreadProcessId((HWND)window, nullptr);
    if (owner == 0 || owner != GetCurrentThreadId()) return platform_refused;
    *answer = (intptr_t)SendMessageW((HWND)window, message, (WPARAM)wparam, (LPARAM)lparam);
    return platform_ok;
}

int platform_message_box(void* parent, const char16_t* text, const char16_t* caption, unsigned flags)
{
    return MessageBoxW((HWND)parent, (const wchar_t*)(text ? text : u""), (const wchar_t*)caption, flags);
}
