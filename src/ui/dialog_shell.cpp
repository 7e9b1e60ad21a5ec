// The two dialogs carry no resources: an empty template with caption, size and font is built
// here, and each dialog procedure creates its own controls.
#include "ui/dialog_shell.h"

#include <string.h>

#include "base/plugin_record.h"

enum : uint32_t {
    dialog_style = 0x80C808C0u,  // WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_CENTER | DS_MODALFRAME | DS_SETFONT
};

static size_t put_unit(unsigned char* block, size_t offset, uint16_t unit)
{
    block[offset] = (unsigned char)(unit & 0xFF);
    block[offset + 1] = (unsigned char)(unit >> 8);
    return offset + 2;
}

static void build_dialog_template(unsigned char block[dialog_template_bytes], const char16_t* caption,
                                  uint16_t width, uint16_t height)
{
    memset(block, 0, dialog_template_bytes);
    put_unit(block, 0, (uint16_t)(dialog_style & 0xFFFF));
    put_unit(block, 2, (uint16_t)(dialog_style >> 16));
    // extended style 4, control count 8, x 10 and y 12 stay 0
    put_unit(block, 14, width);
    put_unit(block, 16, height);
    // menu 18 and window class 20 stay 0
    size_t offset = 22;
    for (int i = 0; caption && i < dialog_caption_max_units && caption[i]; i++) offset = put_unit(block, offset, caption[i]);
    offset = put_unit(block, offset, 0);
    offset = put_unit(block, offset, 9);  // point size
    for (const char16_t* face = u"MS Shell Dlg"; *face; face++) offset = put_unit(block, offset, *face);
    put_unit(block, offset, 0);
}

static void* dialog_instance;

void set_dialog_instance(void* instance)
{
    dialog_instance = instance;
}

intptr_t run_dialog(void* parent, const char16_t* caption, uint16_t width, uint16_t height,
                    platform_dialog_proc procedure, intptr_t init_parameter)
{
    alignas(4) unsigned char block[dialog_template_bytes];
    build_dialog_template(block, caption, width, height);
    intptr_t ended_with = vq_idcancel;
    if (platform_run_dialog_template(dialog_instance, block, parent, procedure, init_parameter, &ended_with) !=
        platform_ok)
        return vq_idcancel;
    return ended_with;
}

void* add_child_control(void* parent, const char16_t* class_name, const char16_t* text, uint32_t style, int x,
                        int y, int width, int height, int id)
{
    void* control = nullptr;
    platform_result made = platform_create_control(parent, class_name, text, style | VQ_WS_CHILD | VQ_WS_VISIBLE, x,
                                                   y, width, height, id, dialog_instance, &control);
    // The dialog is asked for its font even when the control failed.
    void* font = (void*)platform_send_message(parent, vq_wm_getfont, 0, 0);
    if (made != platform_ok) return nullptr;
    if (font) platform_send_message(control, vq_wm_setfont, (uintptr_t)font, 1);
    return control;
}
