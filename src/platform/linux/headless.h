// Windows on Linux are records of our own. A program that hosts the plug-in (the host
// program, the tests) makes its main window and the parents it passes to the dialog hooks
// one of these: messages the plug-in posts reach it, and the dialogs the plug-in runs are
// handed to it to be looked at and driven as a user would.
#pragma once
#include <stdint.h>

enum : uint32_t { headless_host_window_magic = 0x4E575156u };  // "VQWN"

// What a driver may do with a running headless dialog and its controls. Controls are found
// by identifier or by creation order; every text is UTF-16.
struct headless_dialog_api {
    const char16_t* (*caption)(void* dialog);
    int (*control_count)(void* dialog);
    void* (*control_at)(void* dialog, int index);  // creation order
    void* (*item)(void* dialog, int id);
    const char16_t* (*class_name)(void* control);
    const char16_t* (*text)(void* control);
    uint32_t (*style)(void* control);
    int (*id)(void* control);
    void (*rect)(void* control, int* x, int* y, int* width, int* height);
    int (*is_enabled)(void* control);
    int (*has_font)(void* control);
    // Messages as the window system delivers them (CB_GETCOUNT-style queries included).
    intptr_t (*send)(void* window, unsigned message, uintptr_t wparam, intptr_t lparam);
    // What a user's actions send: a click on a button (check boxes toggle first), picking a
    // list item (selection, then the selection-change notification), Escape, the close box.
    void (*click)(void* dialog, int id);
    void (*pick)(void* dialog, int id, int index);
    void (*escape)(void* dialog);
    void (*close_box)(void* dialog);
    int (*is_ended)(void* dialog);
    // The in-memory template the dialog was made from, as its caller handed it over; valid
    // while the dialog is open.
    const void* (*dialog_template)(void* dialog);
};

struct headless_host_window {
    uint32_t magic;  // headless_host_window_magic
    // Called on the posting thread; the host queues the message for its own loop.
    void (*on_post)(void* context, unsigned message, uintptr_t wparam, intptr_t lparam);
    // Called once a modal dialog owned by this window has handled WM_INITDIALOG; the driver
    // acts on it and should end it. A dialog still open when the driver returns (or with no
    // driver) is closed with the close box.
    void (*on_dialog)(void* context, const headless_dialog_api* api, void* dialog);
    // Called for a message box owned by this window; returns the button pressed.
    int (*on_message_box)(void* context, const char16_t* text, const char16_t* caption, unsigned flags);
    void* context;
    // A message sent to the window, answered at once; called only on the window's own thread,
    // which is_own_thread tells (both null: the window takes no sent messages).
    intptr_t (*on_send)(void* context, unsigned message, uintptr_t wparam, intptr_t lparam);
    int (*is_own_thread)(void* context);
};
