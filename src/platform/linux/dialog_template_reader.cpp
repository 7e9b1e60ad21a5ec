// Reads the in-memory dialog template the way the window system does: the fixed part, then
// menu, class and title as ordinals or texts, then the font when DS_SETFONT asks for one.
#include <string.h>

#include "platform/linux/headless_windows.h"

enum { ds_setfont = 0x40, longest_template_text = 4096 };

static unsigned unit_at(const unsigned char* bytes, size_t offset)
{
    return (unsigned)bytes[offset] | ((unsigned)bytes[offset + 1] << 8);
}

// Skips a menu or class field (0, 0xFFFF + ordinal, or a text); -1 when a text never ends.
static long skip_name_or_ordinal(const unsigned char* bytes, size_t offset)
{
    unsigned first = unit_at(bytes, offset);
    if (first == 0) return (long)(offset + 2);
    if (first == 0xFFFF) return (long)(offset + 4);
    for (int i = 0; i < longest_template_text; i++, offset += 2)
        if (unit_at(bytes, offset) == 0) return (long)(offset + 2);
    return -1;
}

// Copies a text (cut to the destination) and returns the offset after it; -1 when it never ends.
static long read_text(const unsigned char* bytes, size_t offset, char16_t* destination, int capacity)
{
    int n = 0;
    for (int i = 0; i < longest_template_text; i++, offset += 2) {
        unsigned unit = unit_at(bytes, offset);
        if (unit == 0) {
            destination[n] = 0;
            return (long)(offset + 2);
        }
        if (n < capacity - 1) destination[n++] = (char16_t)unit;
    }
    return -1;
}

int read_dialog_template(const void* dialog_template, dialog_template_info* info)
{
    if (!dialog_template || !info) return -1;
    memset(info, 0, sizeof *info);
    const unsigned char* bytes = (const unsigned char*)dialog_template;
    info->style = unit_at(bytes, 0) | ((uint32_t)unit_at(bytes, 2) << 16);
    if (unit_at(bytes, 0) == 1 && unit_at(bytes, 2) == 0xFFFF) return -1;  // DLGTEMPLATEEX
    if (unit_at(bytes, 8) != 0) return -1;  // the dialogs create their own controls
    info->width = (int)unit_at(bytes, 14);
    info->height = (int)unit_at(bytes, 16);
    long offset = skip_name_or_ordinal(bytes, 18);  // menu
    if (offset < 0) return -1;
    offset = skip_name_or_ordinal(bytes, (size_t)offset);  // window class
    if (offset < 0) return -1;
    offset = read_text(bytes, (size_t)offset, info->caption, headless_caption_units);
    if (offset < 0) return -1;
    if (info->style & ds_setfont) {
        info->has_font = 1;
        info->font.point_size = (int)unit_at(bytes, (size_t)offset);
        if (read_text(bytes, (size_t)offset + 2, info->font.typeface, headless_typeface_units) < 0) return -1;
    }
    return 0;
}
