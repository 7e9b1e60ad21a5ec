// Windows, messages and dialogs on Linux, without a screen: posted messages go to the host's
// own window record; a modal dialog runs its procedure and is handed to its owner's driver,
// which looks at it and acts as a user would; message boxes are answered by the owner.
#include <new>

#include "base/text16.h"
#include "platform/linux/headless_windows.h"

// The host window that owns a window: itself, or the owner of the dialog a window belongs to.
static headless_host_window* owning_host(void* window)
{
    if (!window) return nullptr;
    // Dialogs and controls are recognised first, because whatever is left is read as a host record
    // through its magic. The answer can be null even for a live dialog: one run without a parent
    // has no owner.
    if (headless_dialog* dialog = live_dialog(window)) return dialog->owner;
    if (headless_control* control = live_control(window)) return control->dialog->owner;
    headless_host_window* host = (headless_host_window*)window;
    return host->magic == headless_host_window_magic ? host : nullptr;
}

// Only a host record takes posts; a dialog's handle is not passed on to its owner here. The
// callback runs inside this call, on the caller's thread, so any queueing is up to the host.
// Without on_post the message is dropped and the caller is not told.
void platform_post_message(void* window, unsigned message, uintptr_t wparam, intptr_t lparam)
{
    headless_host_window* host = (headless_host_window*)window;
    if (!host || host->magic != headless_host_window_magic || !host->on_post) return;
    host->on_post(host->context, message, wparam, lparam);
}

platform_result platform_send_to_own_window(void* window, unsigned message, uintptr_t wparam, intptr_t lparam,
                                            intptr_t* answer)
{
    headless_host_window* host = (headless_host_window*)window;
    if (!host || !answer || host->magic != headless_host_window_magic) return platform_refused;
    // A host without is_own_thread counts as another thread's window, so the send is refused. The
    // answer is written only after every check has passed.
    if (!host->on_send || !host->is_own_thread || !host->is_own_thread(host->context)) return platform_refused;
    *answer = host->on_send(host->context, message, wparam, lparam);
    return platform_ok;
}

int platform_message_box(void* parent, const char16_t* text, const char16_t* caption, unsigned flags)
{
    headless_host_window* host = owning_host(parent);
    if (!host || !host->on_message_box) return vq_idok;  // nobody to ask: the default button
    // The host's callback never sees a null text or caption, and its return value goes back
    // unchanged as the button pressed.
    return host->on_message_box(host->context, text ? text : u"", caption ? caption : u"", flags);
}

// Frees a dialog with the controls attached to it. The run calls it last, after unregister_dialog,
// so handles of the dialog and its controls must not be used once platform_run_dialog_template
// returns.
static void free_dialog(headless_dialog* dialog)
{
    for (int k = 0; k < dialog->control_count; k++) {
        delete[] dialog->controls[k]->items;
        delete dialog->controls[k];
    }
    delete dialog;
}

// Runs the whole life of a dialog inside one call: build, register, initialise, let the owner act,
// close, destroy, free. Each stage after initialising is skipped once ended is set, so a procedure
// that ends the dialog during vq_wm_initdialog never has it shown to the owner.
platform_result platform_run_dialog_template(void* instance, const void* dialog_template, void* parent,
                                             platform_dialog_proc procedure, intptr_t init_parameter,
                                             intptr_t* ended_with)
{
    dialog_template_info info;
    if (!ended_with || !procedure || read_dialog_template(dialog_template, &info) != 0) return platform_refused;
    headless_host_window* owner = owning_host(parent);
    if (parent && !owner) return platform_refused;  // not a window of ours
    headless_dialog* dialog = new (std::nothrow) headless_dialog();
    if (!dialog) return platform_failed;
    dialog->magic = headless_dialog_magic;
    dialog->owner = owner;
    dialog->procedure = procedure;
    // Only the pointer is kept, so the template must outlive the run.
    dialog->dialog_template = dialog_template;
    text16_copy(dialog->caption, headless_caption_units, info.caption);
    dialog->style = info.style;
    dialog->width = info.width;
    dialog->height = info.height;
    dialog->has_font = info.has_font;
    dialog->font_record = info.font;
    // The font handle points into the dialog's own record and is valid only as long as the dialog
    // is.
    dialog->font = info.has_font ? (void*)&dialog->font_record : nullptr;
    // Registering comes before the first message, because the procedure will pass this handle to
    // calls that look it up with live_dialog, such as platform_create_control and
    // platform_end_dialog.
    if (register_dialog(dialog) != 0) {
        delete dialog;
        return platform_failed;
    }

    procedure((void*)dialog, vq_wm_initdialog, 0, init_parameter);
    if (!dialog->ended && owner && owner->on_dialog) owner->on_dialog(owner->context, headless_api(), (void*)dialog);
    // Reached when there is no owner, no on_dialog callback, or the owner left the dialog open.
    if (!dialog->ended) user_close_box(dialog);
    if (!dialog->ended) {
        // A procedure that refuses even the close box would wait for ever: it ends as cancelled.
        dialog->ended = 1;
        dialog->result = vq_idcancel;
    }
    // The destroy message goes out while the dialog is still registered, so the procedure can
    // still reach its controls and user data. The result is read before free_dialog releases the
    // record.
    send_destroy(dialog);
    *ended_with = dialog->result;
    unregister_dialog(dialog);
    free_dialog(dialog);
    return platform_ok;
}

platform_result platform_create_control(void* parent, const char16_t* class_name, const char16_t* text,
                                        uint32_t style, int x, int y, int width, int height, int id,
                                        void* instance, void** made)
{
    static const char16_t* const known_classes[] = {u"STATIC", u"COMBOBOX", u"BUTTON", u"EDIT"};
    if (!made) return platform_refused;
    *made = nullptr;
    headless_dialog* dialog = live_dialog(parent);
    if (!dialog || !class_name) return platform_refused;
    // The class must match one of the four names, in any case of A to Z: "ComboBox" is accepted,
    // "LISTBOX" is refused.
    int known = 0;
    for (const char16_t* name : known_classes) known |= text16_equal_ignoring_ascii_case(class_name, name);
    if (!known) return platform_refused;
    headless_control* control = new (std::nothrow) headless_control();
    if (!control) return platform_failed;
    control->magic = headless_control_magic;
    control->dialog = dialog;
    text16_copy(control->class_name, headless_class_units, class_name);
    text16_copy(control->text, headless_text_units, text);
    control->style = style;
    control->x = x;
    control->y = y;
    control->width = width;
    control->height = height;
    control->id = id;
    // No item is selected yet; the value equals vq_cb_err.
    control->selection = -1;
    // Only a combo box gets an item array, with its full fixed size reserved at once.
    if (text16_equal_ignoring_ascii_case(class_name, u"COMBOBOX")) {
        control->items = new (std::nothrow) headless_combo_item[headless_max_items];
        if (!control->items) {
            delete control;
            return platform_failed;
        }
    }
    // Once attached, the control belongs to the dialog and free_dialog releases it. Until then
    // this function must free it on each failure.
    if (attach_control(dialog, control) != 0) {
        delete[] control->items;
        delete control;
        return platform_failed;  // the dialog holds all the controls it can
    }
    *made = control;
    return platform_ok;
}

// The receiver handles the message before this returns. A host window's handle gets 0 here;
// platform_send_to_own_window is the way to reach one.
intptr_t platform_send_message(void* window, unsigned message, uintptr_t wparam, intptr_t lparam)
{
    if (headless_dialog* dialog = live_dialog(window)) return dialog_send(dialog, message, wparam, lparam);
    if (headless_control* control = live_control(window)) return control_send(control, message, wparam, lparam);
    return 0;
}

void* platform_dialog_item(void* dialog, int id) { return dialog_control_by_id(live_dialog(dialog), id); }

// Only marks the dialog as ended: the procedure carries on, and platform_run_dialog_template
// notices the mark when control returns to it. With several calls the last result stands.
void platform_end_dialog(void* window, intptr_t result)
{
    headless_dialog* dialog = live_dialog(window);
    if (!dialog) return;
    dialog->ended = 1;
    dialog->result = result;
}

void platform_set_user_data(void* window, intptr_t value)
{
    if (headless_dialog* dialog = live_dialog(window)) dialog->user_data = value;
    else if (headless_control* control = live_control(window)) control->user_data = value;
}

// A 0 can mean a stored zero as well as a handle that is neither a dialog nor a control.
intptr_t platform_get_user_data(void* window)
{
    if (headless_dialog* dialog = live_dialog(window)) return dialog->user_data;
    if (headless_control* control = live_control(window)) return control->user_data;
    return 0;
}
