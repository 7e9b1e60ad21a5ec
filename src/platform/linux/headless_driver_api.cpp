// The table through which the owner of a headless dialog (a test, the host program) looks at
// it and acts on it. Every handle is checked; a stale one reads as nothing.
#include "platform/linux/headless_windows.h"

static const char16_t* api_caption(void* window)
{
    headless_dialog* dialog = live_dialog(window);
    // The text lies inside the dialog's record, so the pointer is good only as long as that
    // record.
    return dialog ? dialog->caption : u"";
}

static int api_control_count(void* window)
{
    headless_dialog* dialog = live_dialog(window);
    return dialog ? dialog->control_count : 0;
}

// A stale dialog becomes null in live_dialog, and both lookups answer null with null, so no check
// is needed here.
static void* api_control_at(void* window, int index) { return dialog_control_at(live_dialog(window), index); }
static void* api_item(void* window, int id) { return dialog_control_by_id(live_dialog(window), id); }

static const char16_t* api_class_name(void* window)
{
    headless_control* control = live_control(window);
    return control ? control->class_name : u"";
}

static const char16_t* api_text(void* window)
{
    headless_control* control = live_control(window);
    return control ? control->text : u"";
}

static uint32_t api_style(void* window)
{
    headless_control* control = live_control(window);
    return control ? control->style : 0;
}

static int api_id(void* window)
{
    headless_control* control = live_control(window);
    return control ? control->id : 0;
}

static void api_rect(void* window, int* x, int* y, int* width, int* height)
{
    headless_control* control = live_control(window);
    // The caller may pass null for a value it doesn't want; a stale control gives four zeros.
    if (x) *x = control ? control->x : 0;
    if (y) *y = control ? control->y : 0;
    if (width) *width = control ? control->width : 0;
    if (height) *height = control ? control->height : 0;
}

static int api_is_enabled(void* window)
{
    headless_control* control = live_control(window);
    return control && !(control->style & VQ_WS_DISABLED);
}

static int api_has_font(void* window)
{
    headless_control* control = live_control(window);
    return control && control->font != nullptr;
}

static intptr_t api_send(void* window, unsigned message, uintptr_t wparam, intptr_t lparam)
{
    // The handle is passed on unresolved, since it may name a dialog or a control.
    return platform_send_message(window, message, wparam, lparam);
}

// The dialog's procedure runs inside this call and may end the dialog before it returns. An
// unknown identifier gives a null control, which user_click ignores.
static void api_click(void* window, int id) { user_click(dialog_control_by_id(live_dialog(window), id)); }

static void api_pick(void* window, int id, int index)
{
    user_pick(dialog_control_by_id(live_dialog(window), id), index);
}

static void api_escape(void* window) { user_escape(live_dialog(window)); }
static void api_close_box(void* window) { user_close_box(live_dialog(window)); }

static int api_is_ended(void* window)
{
    headless_dialog* dialog = live_dialog(window);
    // A dialog no longer registered counts as ended, so a driver that waits for the end also stops
    // once the record is gone.
    return !dialog || dialog->ended;
}

static const void* api_dialog_template(void* window)
{
    headless_dialog* dialog = live_dialog(window);
    return dialog ? dialog->dialog_template : nullptr;
}

// Filled by position, so the order must be that of headless_dialog_api. Entries of the same
// signature, such as api_class_name and api_text or api_escape and api_close_box, would compile
// even when swapped.
static const headless_dialog_api the_api = {
    api_caption, api_control_count, api_control_at, api_item,    api_class_name, api_text,
    api_style,   api_id,            api_rect,       api_is_enabled, api_has_font, api_send,
    api_click,   api_pick,          api_escape,     api_close_box, api_is_ended, api_dialog_template,
};

const headless_dialog_api* headless_api(void) { return &the_api; }
