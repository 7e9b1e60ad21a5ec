// The settings dialog: shows the current settings and stores them only when confirmed.
#include "ui/settings_dialog.h"

#include "settings/player_settings.h"
#include "ui/dialog_shell.h"

// One choice in a drop-down list: the text shown and the setting's value. The value travels as the
// item's data because it can differ from the row number: Mono is row 3 of the separation list, but
// its value is 0.
struct list_row {
    const char16_t* text;
    int32_t value;
};

// create_controls passes the row count as a literal 3, so a row added here needs that number
// raised too.
static const list_row interpolation_rows[] = {
    {u"Nearest (authentic)", 0},
    {u"Linear", 1},
    {u"Spline", 2},
};

// create_controls passes a literal 4 for this table. The first row is also the fallback for a
// current value that matches none of the rows.
static const list_row separation_rows[] = {
    {u"100% (Amiga hard pan)", 100},
    {u"70%", 70},
    {u"50%", 50},
    {u"Mono", 0},
};

// The drop-down-list style offers the rows only, with no free typing, so a chosen value comes from
// the tables above.
static const uint32_t list_style = VQ_WS_VSCROLL | VQ_WS_TABSTOP | VQ_CBS_DROPDOWNLIST;
static const uint32_t check_style = VQ_WS_TABSTOP | VQ_BS_AUTOCHECKBOX;

// Adds the rows in order (the list is not sorted, so an item's index is its row) and selects
// the row whose value is the current one.
static void fill_list(void* list, const list_row* rows, int count, int32_t current)
{
    for (int i = 0; i < count; i++) {
        intptr_t index = platform_send_message(list, vq_cb_addstring, 0, (intptr_t)rows[i].text);
        platform_send_message(list, vq_cb_setitemdata, (uintptr_t)index, rows[i].value);
        // When no row holds the current value nothing is selected here, and the caller has to deal
        // with that.
        if (rows[i].value == current) platform_send_message(list, vq_cb_setcursel, (uintptr_t)index, 0);
    }
}

static void create_controls(void* dialog)
{
    // One copy supplies the initial state of all four settings.
    player_settings now = copy_current_settings();
    add_child_control(dialog, u"STATIC", u"Interpolation", 0, 12, 10, 220, 16, -1);
    // For a drop-down list the height of 120 includes the opened list, not just the closed box.
    void* interpolation = add_child_control(dialog, u"COMBOBOX", u"", list_style, 12, 28, 250, 120,
                                            settings_id_interpolation);
    fill_list(interpolation, interpolation_rows, 3, now.interpolation);

    add_child_control(dialog, u"STATIC", u"Stereo separation", 0, 12, 58, 220, 16, -1);
    void* separation = add_child_control(dialog, u"COMBOBOX", u"", list_style, 12, 76, 250, 120,
                                         settings_id_separation);
    fill_list(separation, separation_rows, 4, now.separation);
    // A separation between the rows (80, say) opens on the first row.
    if (platform_send_message(separation, vq_cb_getcursel, 0, 0) == vq_cb_err)
        platform_send_message(separation, vq_cb_setcursel, 0, 0);

    add_child_control(dialog, u"BUTTON", u"Amiga 500 filter", check_style, 12, 108, 250, 18, settings_id_amiga_filter);
    add_child_control(dialog, u"BUTTON", u"Play every song in the file", check_style, 12, 130, 250, 18,
                      settings_id_play_all);
    // A new check box starts unchecked, so only a setting that is on needs a message.
    if (now.amiga_filter)
        platform_send_message(platform_dialog_item(dialog, settings_id_amiga_filter), vq_bm_setcheck, vq_bst_checked, 0);
    if (now.play_all)
        platform_send_message(platform_dialog_item(dialog, settings_id_play_all), vq_bm_setcheck, vq_bst_checked, 0);

    add_child_control(dialog, u"BUTTON", u"OK", VQ_WS_TABSTOP | VQ_BS_DEFPUSHBUTTON, 108, 162, 72, 22, vq_idok);
    add_child_control(dialog, u"BUTTON", u"Cancel", VQ_WS_TABSTOP, 188, 162, 72, 22, vq_idcancel);
}

// The chosen item's value, or the setting unchanged when the list has no selection.
static int32_t chosen_value(void* dialog, int id, int32_t unchanged)
{
    void* list = platform_dialog_item(dialog, id);
    intptr_t index = platform_send_message(list, vq_cb_getcursel, 0, 0);
    // A missing selection is reported as a negative index; passing it on would ask for the data of
    // an item that does not exist.
    if (index < 0) return unchanged;
    return (int32_t)platform_send_message(list, vq_cb_getitemdata, (uintptr_t)index, 0);
}

static int is_checked(void* dialog, int id)
{
    return platform_send_message(platform_dialog_item(dialog, id), vq_bm_getcheck, 0, 0) == vq_bst_checked;
}

static void store_choices(void* dialog)
{
    // The copy provides the fallback that chosen_value returns when a list has no selection.
    player_settings chosen = copy_current_settings();
    chosen.interpolation = chosen_value(dialog, settings_id_interpolation, chosen.interpolation);
    chosen.separation = chosen_value(dialog, settings_id_separation, chosen.separation);
    chosen.amiga_filter = is_checked(dialog, settings_id_amiga_filter);
    chosen.play_all = is_checked(dialog, settings_id_play_all);
    store_current_settings(&chosen);
}

intptr_t VQ_CALLBACK settings_dialog_proc(void* dialog, unsigned message, uintptr_t wparam, intptr_t lparam)
{
    switch (message) {
    case vq_wm_initdialog:
        create_controls(dialog);
        // Nonzero lets the dialog manager put the keyboard focus on the first control that takes
        // it.
        return 1;
    case vq_wm_command:
        switch (wparam & 0xFFFF) {  // the notification code is not looked at
        case vq_idok:
            // The choices are read from the controls before the dialog is ended. The OK and Cancel
            // branches differ in this call and in the result, vq_idok against 0.
            store_choices(dialog);
            platform_end_dialog(dialog, vq_idok);
            return 1;
        case vq_idcancel:
            platform_end_dialog(dialog, 0);
            return 1;
        default:
            return 0;
        }
    case vq_wm_close:
        // The close box gives the same result as Cancel and stores nothing.
        platform_end_dialog(dialog, 0);
        return 1;
    default:
        return 0;
    }
}
