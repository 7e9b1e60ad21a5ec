/*
 * Sets up a headless host window whose callbacks record posts, message boxes and dialogs in a
 * test_window. Each callback gets that object back through the context pointer, so
 * init_test_window must run first. Dialogs are copied into plain views, which find_control can
 * search after the dialog has gone.
 */
#include "support/linux/test_window.h"

#include "platform/platform.h"

enum { cb_getcount = 0x0146, cb_getlbtext = 0x0148, cb_getlbtextlen = 0x0149 };

static void record_post(void* context, unsigned message, uintptr_t wparam, intptr_t lparam)
{
    ((test_window*)context)->posts.push_back({message, wparam, lparam});
}

static void hand_over(void* context, const headless_dialog_api* api, void* dialog)
{
    test_window* w = (test_window*)context;
    // The view is taken before the driver runs, so it shows the dialog as it was opened, not as
    // the driver left it.
    w->dialogs_seen.push_back(look_at_dialog(api, dialog));
    if (w->driver) w->driver(api, dialog);
}

static int answer_box(void* context, const char16_t* text, const char16_t* caption, unsigned flags)
{
    test_window* w = (test_window*)context;
    w->message_boxes.push_back({text, caption, flags});
    return w->message_box_answer;
}

void init_test_window(test_window* w)
{
    w->window.magic = headless_host_window_magic;
    w->window.on_post = record_post;
    w->window.on_dialog = hand_over;
    w->window.on_message_box = answer_box;
    // The window keeps this address, so the test_window must not be moved or copied to another
    // place while in use.
    w->window.context = w;
    w->driver = nullptr;
    w->dialogs_seen.clear();
    w->message_boxes.clear();
    w->message_box_answer = vq_idok;
    w->posts.clear();
}

dialog_view look_at_dialog(const headless_dialog_api* api, void* dialog)
{
    dialog_view view;
    view.caption = api->caption(dialog);
    for (int i = 0; i < api->control_count(dialog); i++) {
        void* c = api->control_at(dialog, i);
        control_view v;
        v.class_name = api->class_name(c);
        v.text = api->text(c);
        v.style = api->style(c);
        v.id = api->id(c);
        api->rect(c, &v.x, &v.y, &v.width, &v.height);
        v.enabled = api->is_enabled(c);
        v.has_font = api->has_font(c);
        // Each control is asked, whatever its class; a count of 0 or less leaves its item list
        // empty.
        int count = (int)api->send(c, cb_getcount, 0, 0);
        for (int k = 0; k < count; k++) {
            // This string serves only for its length. The buffer has one unit more for the closing
            // zero, and the item is then read from the buffer up to that zero.
            std::u16string item((size_t)api->send(c, cb_getlbtextlen, (uintptr_t)k, 0), u'\0');
            std::vector<char16_t> buffer(item.size() + 1);
            api->send(c, cb_getlbtext, (uintptr_t)k, (intptr_t)buffer.data());
            v.items.push_back(buffer.data());
            v.item_data.push_back(api->send(c, vq_cb_getitemdata, (uintptr_t)k, 0));
        }
        v.selection = (int)api->send(c, vq_cb_getcursel, 0, 0);
        v.check = (int)api->send(c, vq_bm_getcheck, 0, 0);
        view.controls.push_back(v);
    }
    return view;
}

const control_view* find_control(const dialog_view& view, int id)
{
    // The first match wins where controls share an id. The pointer leads into view.controls, so it
    // is valid only while the view exists unchanged.
    for (const control_view& c : view.controls)
        if (c.id == id) return &c;
    return nullptr;
}
