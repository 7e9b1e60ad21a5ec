// Finding the plug-in's dialogs and message boxes on the screen and reading their controls
// back through the window system, as an accessibility tool would; and a helper thread that
// acts on them while the thread that opened them waits in the modal loop.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

struct control_seen {
    HWND hwnd;
    std::wstring class_name;
    std::wstring text;
    DWORD style;
    DWORD ex_style;
    int id;
    RECT rect;          // in the dialog's client area
    int dropped_height; // combo boxes: from the top of the box to the bottom of its open list
    DWORD list_style;   // combo boxes: the style of the list that drops down
    bool enabled;
    bool has_dialog_font;
    std::vector<std::wstring> items;
    std::vector<LRESULT> item_data;
    int selection;
    int check;
};

struct dialog_seen {
    HWND hwnd;
    std::wstring caption;
    std::vector<control_seen> controls;  // in the order of the dialog's child list
};

// The controls of dialogs as this thread creates them: the arguments given to the window
// system, before it adjusts anything (a CBT hook of this thread).
struct created_control {
    std::wstring class_name;
    std::wstring text;
    DWORD style;
    DWORD ex_style;
    int x, y, width, height;
    int id;
};
void start_recording_controls(void);
std::vector<created_control> stop_recording_controls(void);

// The visible dialog-class window of that thread with that caption; null when none came in time.
HWND wait_for_dialog(DWORD thread_id, const wchar_t* caption, int timeout_ms);
bool wait_until_gone(HWND window, int timeout_ms);
dialog_seen read_dialog(HWND dialog);
const control_seen* find_id(const dialog_seen& dialog, int id);
bool same_class(const std::wstring& a, const wchar_t* b);  // class names ignore case

// What a user does, as the window system delivers it.
void pick_item(HWND dialog, int id, int index);      // CB_SETCURSEL, then CBN_SELCHANGE to the dialog
void click_button(HWND dialog, int id);              // BM_CLICK
void press_key(HWND dialog, WPARAM virtual_key);     // through the dialog's keyboard handling
void press_close_box(HWND dialog);                   // WM_SYSCOMMAND SC_CLOSE

// Runs action(context) on a thread of its own; finish waits for it.
typedef void (*driver_action)(void* context);
HANDLE start_driver(driver_action action, void* context);
void finish_driver(HANDLE driver);
