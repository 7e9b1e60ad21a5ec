// The controls of the plug-in's settings dialog as it creates them, one table for the Linux
// (headless) and the Windows dialog tests alike.
#pragma once
#include <stdint.h>

struct expected_control {
    const char16_t* class_name;  // as the plug-in names it; the window system may change its case
    const char16_t* text;        // null: the test checks the text on its own
    uint32_t style;
    int x, y, width, height, id;
};

enum { settings_dialog_control_count = 8 };
extern const expected_control settings_dialog_layout[settings_dialog_control_count];
