// Acting on the plug-in's dialogs as a user would: reading what they show, picking a song in
// the info box, changing the settings. The window system behind a dialog is reached through
// dialog_ops, so the same driver works on a headless dialog and on a real window.
#pragma once
#include <stdint.h>

#include "platform/platform.h"  // vq_idok, vq_idcancel
#include "ui/control_ids.h"

enum {
    dialog_msg_cb_getcount = 0x0146,
    dialog_msg_cb_getcursel = 0x0147,
    dialog_msg_cb_getlbtext = 0x0148,
    dialog_msg_cb_getlbtextlen = 0x0149,
    dialog_msg_cb_getitemdata = 0x0150,
    dialog_msg_bm_getcheck = 0x00F0,

    dialog_text_capacity = 6144,
    dialog_max_songs = 255,
    dialog_item_capacity = 64,
};

struct dialog_ops {
    void (*caption)(void* os, void* dialog, char16_t* out, int capacity);
    int (*control_count)(void* os, void* dialog);
    void* (*control_at)(void* os, void* dialog, int index);  // creation order
    void* (*item)(void* os, void* dialog, int id);
    void (*class_name)(void* os, void* control, char16_t* out, int capacity);
    void (*text)(void* os, void* control, char16_t* out, int capacity);
    uint32_t (*style)(void* os, void* control);
    int (*id)(void* os, void* control);
    void (*rect)(void* os, void* control, int* x, int* y, int* width, int* height);
    int (*is_enabled)(void* os, void* control);
    intptr_t (*send)(void* os, void* window, unsigned message, uintptr_t wparam, intptr_t lparam);
    void (*click)(void* os, void* dialog, int id);
    void (*pick)(void* os, void* dialog, int id, int index);
    void (*close_box)(void* os, void* dialog);
    int (*is_ended)(void* os, void* dialog);
};

// What to do with the next dialog. -1 leaves a value alone.
struct dialog_plan {
    int print_controls;  // print every control the dialog shows
    int song_index;      // info box: pick this song (0-based) and press "Play this song"
    int settings_interpolation;  // settings dialog: item data to pick, then OK
    int settings_separation;
    int settings_amiga_filter;   // 0 or 1
    int settings_play_all;       // 0 or 1
};

// What the driver saw and did. Written by whichever thread drives, read after the hook call
// returned (and the driving thread was joined).
struct dialog_report {
    int dialogs_seen;
    int message_boxes_seen;
    int song_list_found;
    int song_count;
    int song_selected;  // selection when the box opened, -1 none
    int play_button_enabled;
    int song_requested;  // "Play this song" was pressed
    int settings_confirmed;
    int failed;
    char failure[256];
    char16_t info_text[dialog_text_capacity];
    char16_t songs[dialog_max_songs][dialog_item_capacity];
    char16_t message_box_text[1024];
    char16_t message_box_caption[128];
};

struct dialog_session {
    dialog_plan plan;
    dialog_report report;
};

void dialog_plan_clear(dialog_plan* plan);
void dialog_report_clear(dialog_report* report);
int dialog_plan_changes_settings(const dialog_plan* plan);

// Carries out the session's plan on a dialog that has handled WM_INITDIALOG, and ends it
// (close box) when the plan did not. os is the window system's own context for ops.
void drive_dialog(dialog_session* session, const dialog_ops* ops, void* os, void* dialog);
// A message box shown by the plug-in; returns the button pressed (always OK).
int drive_message_box(dialog_session* session, const char16_t* text, const char16_t* caption);
