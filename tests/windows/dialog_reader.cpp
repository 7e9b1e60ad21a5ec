/*
 * Lets one thread inspect and operate a dialog that another thread has open. wait_for_dialog polls
 * the opening thread's windows for a match, read_dialog copies the dialog and its direct children
 * into plain structs, and the pick, click and press functions send or post input to it.
 * Separately, a thread-local CBT hook gathers creation arguments in the shared `created` list, so
 * a recording must be started on the thread that will create the dialogs. start_driver and
 * finish_driver bracket the life of the helper thread.
 */
#include "dialog_reader.h"

#include <wctype.h>

namespace {

struct search {
    const wchar_t* caption;
    HWND found;
};

// Returning FALSE ends the enumeration at the first match. A dialog still being set up is not yet
// visible, so that test keeps it from being read half filled.
BOOL CALLBACK look_at_window(HWND window, LPARAM context)
{
    search* s = (search*)context;
    wchar_t class_name[64] = {0}, caption[256] = {0};
    GetClassNameW(window, class_name, 64);
    GetWindowTextW(window, caption, 256);
    if (wcscmp(class_name, L"#32770") == 0 && wcscmp(caption, s->caption) == 0 && IsWindowVisible(window)) {
        s->found = window;
        return FALSE;
    }
    return TRUE;
}

std::wstring text_of(HWND window)
{
    // The length excludes the terminator, hence the extra element. Building the string from the
    // pointer stops at the first null, so a length reported too high does no harm.
    int length = GetWindowTextLengthW(window);
    std::vector<wchar_t> buffer((size_t)length + 1);
    GetWindowTextW(window, buffer.data(), length + 1);
    return std::wstring(buffer.data());
}

struct driver_start {
    driver_action action;
    void* context;
};

DWORD WINAPI driver_main(void* raw)
{
    // The thread owns the heap block: it copies and frees it before the action runs. start_driver
    // deletes it only when no thread was created.
    driver_start start = *(driver_start*)raw;
    delete (driver_start*)raw;
    start.action(start.context);
    return 0;
}

HHOOK creation_hook;
std::vector<created_control> created;

LRESULT CALLBACK note_creation(int code, WPARAM wparam, LPARAM lparam)
{
    if (code == HCBT_CREATEWND) {
        const CREATESTRUCTW* cs = ((CBT_CREATEWNDW*)lparam)->lpcs;
        wchar_t parent_class[64] = {0}, class_name[64] = {0};
        if (cs->hwndParent) GetClassNameW(cs->hwndParent, parent_class, 64);
        GetClassNameW((HWND)wparam, class_name, 64);
        // Keeps direct children of dialogs only. For a child window hMenu carries the control id,
        // and the cast through short turns 0xFFFF into -1.
        if (wcscmp(parent_class, L"#32770") == 0)
            created.push_back({class_name, cs->lpszName ? cs->lpszName : L"", (DWORD)cs->style, cs->dwExStyle, cs->x,
                               cs->y, cs->cx, cs->cy, (int)(short)(intptr_t)cs->hMenu});
    }
    // A nonzero result here would stop the window from being created, so the next hook's answer is
    // passed back.
    return CallNextHookEx(creation_hook, code, wparam, lparam);
}

}  // namespace

void start_recording_controls(void)
{
    created.clear();
    creation_hook = SetWindowsHookExW(WH_CBT, note_creation, nullptr, GetCurrentThreadId());
}

std::vector<created_control> stop_recording_controls(void)
{
    if (creation_hook) UnhookWindowsHookEx(creation_hook);
    creation_hook = nullptr;
    return created;
}

HWND wait_for_dialog(DWORD thread_id, const wchar_t* caption, int timeout_ms)
{
    // Time is counted in sleeps alone: 200 ms means 20 looks, and a timeout of 0 returns null
    // without looking.
    for (int waited = 0; waited < timeout_ms; waited += 10) {
        search s = {caption, nullptr};
        EnumThreadWindows(thread_id, look_at_window, (LPARAM)&s);
        if (s.found) return s.found;
        Sleep(10);
    }
    return nullptr;
}

bool wait_until_gone(HWND window, int timeout_ms)
{
    for (int waited = 0; waited < timeout_ms; waited += 10) {
        if (!IsWindow(window)) return true;
        Sleep(10);
    }
    // One last look, so a timeout of 0 still gives a true answer.
    return !IsWindow(window);
}

bool same_class(const std::wstring& a, const wchar_t* b)
{
    size_t n = wcslen(b);
    if (a.size() != n) return false;
    for (size_t i = 0; i < n; i++)
        if (towupper(a[i]) != towupper(b[i])) return false;
    return true;
}

dialog_seen read_dialog(HWND dialog)
{
    dialog_seen seen;
    seen.hwnd = dialog;
    seen.caption = text_of(dialog);
    HFONT dialog_font = (HFONT)SendMessageW(dialog, WM_GETFONT, 0, 0);
    for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        control_seen c;
        c.hwnd = child;
        wchar_t class_name[64] = {0};
        GetClassNameW(child, class_name, 64);
        c.class_name = class_name;
        c.text = text_of(child);
        c.style = (DWORD)GetWindowLongW(child, GWL_STYLE);
        c.ex_style = (DWORD)GetWindowLongW(child, GWL_EXSTYLE);
        c.id = (int)(short)GetDlgCtrlID(child);
        GetWindowRect(child, &c.rect);
        // The RECT is treated as two points, both moved from screen to client coordinates.
        MapWindowPoints(nullptr, dialog, (POINT*)&c.rect, 2);
        c.dropped_height = 0;
        c.list_style = 0;
        c.enabled = IsWindowEnabled(child) != 0;
        HFONT font = (HFONT)SendMessageW(child, WM_GETFONT, 0, 0);
        // A null font means the control uses the system font, which never counts as a match.
        c.has_dialog_font = font && font == dialog_font;
        c.selection = -1;
        c.check = 0;
        if (same_class(c.class_name, L"ComboBox")) {
            RECT dropped = {0, 0, 0, 0};
            SendMessageW(child, CB_GETDROPPEDCONTROLRECT, 0, (LPARAM)&dropped);  // CB_OKAY is 0
            MapWindowPoints(nullptr, dialog, (POINT*)&dropped, 2);
            // Both edges are client coordinates by now: a box top at 194 and a list bottom at 334
            // give 140.
            c.dropped_height = dropped.bottom - c.rect.top;
            // A combo box hands WS_VSCROLL on to its list.
            COMBOBOXINFO parts;
            parts.cbSize = sizeof parts;
            if (GetComboBoxInfo(child, &parts) && parts.hwndList)
                c.list_style = (DWORD)GetWindowLongW(parts.hwndList, GWL_STYLE);
            int count = (int)SendMessageW(child, CB_GETCOUNT, 0, 0);
            for (int i = 0; i < count; i++) {
                int length = (int)SendMessageW(child, CB_GETLBTEXTLEN, i, 0);
                // CB_ERR is negative and becomes length 0, which still leaves room for a
                // terminator.
                std::vector<wchar_t> item((size_t)(length < 0 ? 0 : length) + 1);
                SendMessageW(child, CB_GETLBTEXT, i, (LPARAM)item.data());
                c.items.push_back(item.data());
                c.item_data.push_back(SendMessageW(child, CB_GETITEMDATA, i, 0));
            }
            c.selection = (int)SendMessageW(child, CB_GETCURSEL, 0, 0);
        }
        if (same_class(c.class_name, L"Button")) c.check = (int)SendMessageW(child, BM_GETCHECK, 0, 0);
        seen.controls.push_back(c);
    }
    return seen;
}

const control_seen* find_id(const dialog_seen& dialog, int id)
{
    // The first match wins. The pointer refers into dialog.controls and is valid only while that
    // vector lives unchanged.
    for (const control_seen& c : dialog.controls)
        if (c.id == id) return &c;
    return nullptr;
}

void pick_item(HWND dialog, int id, int index)
{
    HWND list = GetDlgItem(dialog, id);
    SendMessageW(list, CB_SETCURSEL, (WPARAM)index, 0);
    // CB_SETCURSEL does not notify the parent, so the message a user's choice would cause is sent
    // by hand.
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), (LPARAM)list);
}

void click_button(HWND dialog, int id) { SendMessageW(GetDlgItem(dialog, id), BM_CLICK, 0, 0); }

void press_key(HWND dialog, WPARAM virtual_key)
{
    // Posted, so that the modal loop's own keyboard handling turns it into a command.
    PostMessageW(dialog, WM_KEYDOWN, virtual_key, 1);
    PostMessageW(dialog, WM_KEYUP, virtual_key, (LPARAM)0xC0000001u);
}

void press_close_box(HWND dialog) { PostMessageW(dialog, WM_SYSCOMMAND, SC_CLOSE, 0); }

HANDLE start_driver(driver_action action, void* context)
{
    driver_start* start = new driver_start{action, context};
    HANDLE thread = CreateThread(nullptr, 0, driver_main, start, 0, nullptr);
    if (!thread) delete start;
    return thread;
}

void finish_driver(HANDLE driver)
{
    if (!driver) return;
    WaitForSingleObject(driver, 30000);
    CloseHandle(driver);
}
