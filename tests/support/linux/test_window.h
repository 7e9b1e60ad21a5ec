// A host window for tests on Linux: dialogs the plug-in opens are handed to the test's driver,
// message boxes and posted messages are recorded.
#pragma once
#include <stdint.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/linux/headless.h"

struct seen_message_box {
    std::u16string text;
    std::u16string caption;
    unsigned flags;
};

struct seen_post {
    unsigned message;
    uintptr_t wparam;
    intptr_t lparam;
};

// What a control showed, read through the driver table.
struct control_view {
    std::u16string class_name;
    std::u16string text;
    uint32_t style;
    int id;
    int x, y, width, height;
    int enabled;
    int has_font;
    std::vector<std::u16string> items;  // combo boxes
    std::vector<intptr_t> item_data;
    int selection;                      // CB_GETCURSEL
    int check;                          // BM_GETCHECK
};

struct dialog_view {
    std::u16string caption;
    std::vector<control_view> controls;  // creation order
};

struct test_window {
    headless_host_window window;  // its address is the window handle
    // Acts on each dialog; none: the dialog is left to be closed with the close box.
    std::function<void(const headless_dialog_api* api, void* dialog)> driver;
    std::vector<dialog_view> dialogs_seen;  // as each dialog looked when handed over
    std::vector<seen_message_box> message_boxes;
    int message_box_answer;
    std::vector<seen_post> posts;
};

void init_test_window(test_window* w);
inline void* window_handle(test_window* w) { return &w->window; }

dialog_view look_at_dialog(const headless_dialog_api* api, void* dialog);
// The control with that identifier; null when there is none.
const control_view* find_control(const dialog_view& view, int id);
