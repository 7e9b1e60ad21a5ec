// The records behind the headless dialogs and controls, and how a handle is checked before it
// is used: a handle is only ever the address of a live record, found in the registry.
#pragma once
#include <stdint.h>

#include "platform/linux/headless.h"
#include "platform/platform.h"

enum {
    headless_caption_units = 256,
    headless_typeface_units = 64,
    headless_class_units = 16,
    headless_text_units = 8192,
    headless_item_units = 256,
    headless_max_items = 512,
    headless_max_controls = 64,
    headless_max_dialogs = 32,  // open at once, nested or on several threads
};

enum : uint32_t {
    headless_dialog_magic = 0x4C445156u,   // "VQDL"
    headless_control_magic = 0x54435156u,  // "VQCT"
};

struct headless_font {
    int point_size;
    char16_t typeface[headless_typeface_units];
};

struct headless_combo_item {
    char16_t text[headless_item_units];
    intptr_t data;
};

struct headless_dialog;

struct headless_control {
    uint32_t magic;
    headless_dialog* dialog;
    char16_t class_name[headless_class_units];
    char16_t text[headless_text_units];
    uint32_t style;
    int x, y, width, height;
    int id;
    intptr_t user_data;
    void* font;
    int check;
    headless_combo_item* items;  // combo boxes only
    int item_count;
    int selection;               // -1: none
};

struct headless_dialog {
    uint32_t magic;
    headless_host_window* owner;  // null: nobody to show it to
    platform_dialog_proc procedure;
    const void* dialog_template;  // the caller's, for the dialog's lifetime
    char16_t caption[headless_caption_units];
    uint32_t style;
    int width, height;            // dialog units
    int has_font;
    headless_font font_record;    // the font handle is its address
    void* font;
    intptr_t user_data;
    headless_control* controls[headless_max_controls];
    int control_count;
    int ended;
    intptr_t result;
};

// The fields of an in-memory DLGTEMPLATE that the dialogs use. 0 when read; -1 for what this
// manager does not build (extended templates, templates with items, unterminated texts).
struct dialog_template_info {
    uint32_t style;
    int width, height;
    char16_t caption[headless_caption_units];
    int has_font;
    headless_font font;
};
int read_dialog_template(const void* dialog_template, dialog_template_info* info);

// Registry of live dialogs; each returns null for anything that is not live.
int register_dialog(headless_dialog* dialog);
void unregister_dialog(headless_dialog* dialog);
headless_dialog* live_dialog(void* window);
headless_control* live_control(void* window);
// Adds a control to its dialog; 0, or -1 when the dialog is full.
int attach_control(headless_dialog* dialog, headless_control* control);
headless_control* dialog_control_by_id(headless_dialog* dialog, int id);
headless_control* dialog_control_at(headless_dialog* dialog, int index);

// Messages: to a dialog (its procedure, then the dialog manager's own handling) and to a control.
intptr_t dialog_send(headless_dialog* dialog, unsigned message, uintptr_t wparam, intptr_t lparam);
intptr_t control_send(headless_control* control, unsigned message, uintptr_t wparam, intptr_t lparam);

// A user's actions on a running dialog; nothing happens on an ended dialog or a disabled control.
void user_click(headless_control* control);
void user_pick(headless_control* control, int index);
void user_escape(headless_dialog* dialog);
void user_close_box(headless_dialog* dialog);
// WM_DESTROY to the procedure of an ended dialog, before its controls go.
void send_destroy(headless_dialog* dialog);

// The table handed to the owner's on_dialog.
const headless_dialog_api* headless_api(void);

