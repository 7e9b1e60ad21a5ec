// What a message does to a headless dialog or control: the part of the window system's
// behaviour that the dialogs use (texts, fonts, combo-box lists, check states).
#include "base/text16.h"
#include "platform/linux/headless_windows.h"

enum {
    wm_destroy = 0x0002,
    wm_settext = 0x000C,
    wm_gettext = 0x000D,
    wm_gettextlength = 0x000E,
    cb_errspace = -2,
    cb_getcount = 0x0146,
    cb_getlbtext = 0x0148,
    cb_getlbtextlen = 0x0149,
    cb_resetcontent = 0x014B,
    bm_click = 0x00F5,
    bn_clicked = 0,
    // The button kind is a number in the low four bits, not a set of flags: 3 (bs_autocheckbox)
    // contains the bit of 2 (bs_checkbox), so the masked value is compared whole.
    bs_type_mask = 0xF,
    bs_checkbox = 2,
    bs_autocheckbox = 3,
    bs_radiobutton = 4,
    bs_3state = 5,
    bs_auto3state = 6,
    bs_autoradiobutton = 9,
};

static int is_class(const headless_control* control, const char16_t* name)
{
    return text16_equal_ignoring_ascii_case(control->class_name, name);
}

static int is_checkable(const headless_control* control)
{
    if (!is_class(control, u"BUTTON")) return 0;
    switch (control->style & bs_type_mask) {
    case bs_checkbox: case bs_autocheckbox: case bs_radiobutton: case bs_3state: case bs_auto3state:
    case bs_autoradiobutton:
        return 1;
    default:
        return 0;
    }
}

// Counts UTF-16 units without the final zero; a character outside the BMP counts as two.
static int text_length(const char16_t* text)
{
    int n = 0;
    while (text[n]) n++;
    return n;
}

// WM_GETTEXT and CB_GETLBTEXT: copies what fits and returns the units copied.
static intptr_t copy_out(const char16_t* text, char16_t* buffer, int capacity)
{
    if (!buffer || capacity < 1) return 0;
    text16_copy(buffer, capacity, text);
    // Measured in the buffer and not in the source, so a text that was cut reports its cut length.
    return text_length(buffer);
}

static intptr_t combo_send(headless_control* control, unsigned message, uintptr_t wparam, intptr_t lparam)
{
    // Going through intptr_t keeps the sign: a wparam of (uintptr_t)-1 becomes -1 and falls out of
    // range.
    int index = (int)(intptr_t)wparam;
    int in_range = index >= 0 && index < control->item_count;
    switch (message) {
    case vq_cb_addstring: {
        // items is null on a control without a list, and a full list holds headless_max_items
        // entries; either way nothing is added.
        if (!control->items || control->item_count >= headless_max_items) return cb_errspace;
        headless_combo_item* item = &control->items[control->item_count];
        text16_copy(item->text, headless_item_units, (const char16_t*)lparam);
        // The slot may still hold the data of an item from before a cb_resetcontent.
        item->data = 0;
        // Returns the new item's index, the count before the increment: 0 for the first item.
        return control->item_count++;
    }
    case cb_getcount: return control->item_count;
    case vq_cb_getcursel: return control->selection;
    case vq_cb_setcursel:
        // An index out of range, such as -1, clears the selection and still answers vq_cb_err.
        control->selection = in_range ? index : -1;
        return in_range ? index : (intptr_t)vq_cb_err;
    case vq_cb_getitemdata: return in_range ? control->items[index].data : (intptr_t)vq_cb_err;
    case vq_cb_setitemdata:
        if (!in_range) return vq_cb_err;
        control->items[index].data = lparam;
        return 1;
    case cb_getlbtext:
        // The message carries no buffer size, so the copy is limited only by headless_item_units;
        // the caller's buffer must have room for the item's text and its final zero.
        return in_range ? copy_out(control->items[index].text, (char16_t*)lparam, headless_item_units) : (intptr_t)vq_cb_err;
    case cb_getlbtextlen: return in_range ? text_length(control->items[index].text) : (intptr_t)vq_cb_err;
    case cb_resetcontent:
        // Only the count drops. The old entries stay in memory, out of reach because each index is
        // tested against item_count.
        control->item_count = 0;
        control->selection = -1;
        return 1;
    default: return 0;
    }
}

intptr_t control_send(headless_control* control, unsigned message, uintptr_t wparam, intptr_t lparam)
{
    // Text and font messages are answered here for every class; only what is left goes on by
    // class.
    switch (message) {
    case wm_settext:
        text16_copy(control->text, headless_text_units, (const char16_t*)lparam);
        return 1;
    case wm_gettext: return copy_out(control->text, (char16_t*)lparam, (int)wparam);
    case wm_gettextlength: return text_length(control->text);
    case vq_wm_setfont:
        control->font = (void*)wparam;
        return 0;
    case vq_wm_getfont: return (intptr_t)control->font;
    default: break;
    }
    if (is_class(control, u"COMBOBOX")) return combo_send(control, message, wparam, lparam);
    if (is_class(control, u"BUTTON")) {
        if (message == vq_bm_getcheck) return is_checkable(control) ? control->check : 0;
        if (message == vq_bm_setcheck) {
            if (is_checkable(control)) control->check = (int)wparam;
            return 0;
        }
        // Goes through user_click, so a disabled button or an ended dialog ignores this message
        // too.
        if (message == bm_click) user_click(control);
    }
    return 0;
}

intptr_t dialog_send(headless_dialog* dialog, unsigned message, uintptr_t wparam, intptr_t lparam)
{
    intptr_t handled = dialog->procedure((void*)dialog, message, wparam, lparam);
    // A nonzero answer from the procedure ends the matter; zero lets the defaults below run.
    if (handled) return handled;
    // What the dialog manager does with a message the procedure left alone.
    switch (message) {
    case vq_wm_getfont: return (intptr_t)dialog->font;
    case vq_wm_setfont:
        dialog->font = (void*)wparam;
        return 0;
    case vq_wm_close: {
        headless_control* cancel = dialog_control_by_id(dialog, vq_idcancel);
        // Closing becomes a cancel command, which the procedure must act on to end the dialog. A
        // disabled cancel button blocks it; a dialog without one still gets the command, with a
        // null control.
        if (!cancel || !(cancel->style & VQ_WS_DISABLED))
            dialog_send(dialog, vq_wm_command, (uintptr_t)vq_idcancel | ((uintptr_t)bn_clicked << 16),
                        (intptr_t)cancel);
        return 0;
    }
    default: return 0;
    }
}

static int is_enabled(const headless_control* control) { return !(control->style & VQ_WS_DISABLED); }

void user_click(headless_control* control)
{
    if (!control || control->dialog->ended || !is_enabled(control) || !is_class(control, u"BUTTON")) return;
    switch (control->style & bs_type_mask) {
    case bs_autocheckbox: control->check = control->check == vq_bst_checked ? 0 : vq_bst_checked; break;
    // Steps through 0, 1, 2 and back to 0.
    case bs_auto3state: control->check = (control->check + 1) % 3; break;
    case bs_autoradiobutton: control->check = vq_bst_checked; break;
    default: break;
    }
    uintptr_t wparam = ((uintptr_t)(uint16_t)control->id) | ((uintptr_t)bn_clicked << 16);
    // Sent after the check state has changed, so the procedure reads the new state when it asks
    // for it.
    dialog_send(control->dialog, vq_wm_command, wparam, (intptr_t)control);
}

void user_pick(headless_control* control, int index)
{
    enum { cbn_selchange = 1 };
    if (!control || control->dialog->ended || !is_enabled(control) || !is_class(control, u"COMBOBOX")) return;
    if (index < 0 || index >= control->item_count) return;
    control->selection = index;
    // The low 16 bits hold the identifier and the high ones the notification: identifier 1001
    // (0x3E9) gives 0x103E9.
    uintptr_t wparam = ((uintptr_t)(uint16_t)control->id) | ((uintptr_t)cbn_selchange << 16);
    dialog_send(control->dialog, vq_wm_command, wparam, (intptr_t)control);
}

void user_escape(headless_dialog* dialog)
{
    if (!dialog || dialog->ended) return;
    headless_control* cancel = dialog_control_by_id(dialog, vq_idcancel);
    if (cancel && !is_enabled(cancel)) return;
    // Sends the command directly, so the procedure sees no vq_wm_close, unlike with the close box.
    dialog_send(dialog, vq_wm_command, (uintptr_t)vq_idcancel | ((uintptr_t)bn_clicked << 16), (intptr_t)cancel);
}

void user_close_box(headless_dialog* dialog)
{
    if (!dialog || dialog->ended) return;
    dialog_send(dialog, vq_wm_close, 0, 0);
}

// Skips dialog_send, as no default handling follows and the answer doesn't matter.
void send_destroy(headless_dialog* dialog) { dialog->procedure((void*)dialog, wm_destroy, 0, 0); }
