// Modal dialogs from in-memory templates and their child controls, through the system's
// dialog manager.
#include <windows.h>

#include <type_traits>

#include "platform/platform.h"

// Dialog procedures are declared with the window system's calling convention and argument
// sizes, so ours are DLGPROCs.
static_assert(sizeof(uintptr_t) == sizeof(WPARAM) && sizeof(intptr_t) == sizeof(LPARAM), "message words");
#if !defined(_WIN64)
// 32-bit Windows calls dialog procedures with __stdcall; another convention would unbalance the
// stack on every message. (64-bit Windows has one convention.)
static_assert(std::is_same<platform_dialog_proc, intptr_t(__stdcall*)(void*, unsigned, uintptr_t, intptr_t)>::value,
              "dialog procedures are __stdcall");
#endif

platform_result platform_run_dialog_template(void* instance, const void* dialog_template, void* parent,
                                             platform_dialog_proc procedure, intptr_t init_parameter,
                                             intptr_t* ended_with)
{
    if (!dialog_template || !procedure || !ended_with) return platform_refused;
    // Windows answers 0, a value a dialog may end with, for a parent that is no window.
    if (parent && !IsWindow((HWND)parent)) return platform_refused;
    INT_PTR ended = DialogBoxIndirectParamW((HINSTANCE)instance, (LPCDLGTEMPLATEW)dialog_template, (HWND)parent,
                                            (DLGPROC)(void*)procedure, (LPARAM)init_parameter);
    // -1 is the dialog manager's word for a dialog it could not create.
    if (ended == -1) return platform_failed;
    *ended_with = (intptr_t)ended;
    return platform_ok;
}

platform_result platform_create_control(void* parent, const char16_t* class_name, const char16_t* text,
                                        uint32_t style, int x, int y, int width, int height, int id,
                                        void* instance, void** control)
{
    if (!class_name || !control) return platform_refused;
    *control = CreateWindowExW(0, (const wchar_t*)class_name, (const wchar_t*)text, (DWORD)style, x, y, width,
                               height, (HWND)parent, (HMENU)(intptr_t)id, (HINSTANCE)instance, nullptr);
    if (*control) return platform_ok;
    // A class the system does not know is a name it does not take; anything else is the system's.
    WNDCLASSEXW known;
    known.cbSize = sizeof known;
    bool is_class = GetClassInfoExW((HINSTANCE)instance, (const wchar_t*)class_name, &known) ||
                    GetClassInfoExW(nullptr, (const wchar_t*)class_name, &known);
    return is_class ? platform_failed : platform_refused;
}

intptr_t platform_send_message(void* window, unsigned message, uintptr_t wparam, intptr_t lparam)
{
    return (intptr_t)SendMessageW((HWND)window, message, (WPARAM)wparam, (LPARAM)lparam);
}

void* platform_dialog_item(void* dialog, int id) { return GetDlgItem((HWND)dialog, id); }

void platform_end_dialog(void* dialog, intptr_t result) { EndDialog((HWND)dialog, (INT_PTR)result); }

void platform_set_user_data(void* window, intptr_t value)
{
    SetWindowLongPtrW((HWND)window, GWLP_USERDATA, (LONG_PTR)value);
}

intptr_t platform_get_user_data(void* window) { return (intptr_t)GetWindowLongPtrW((HWND)window, GWLP_USERDATA); }
