/*
 * The settings dialog's expected controls as one table, each row giving class, text, style,
 * position, size and id.
 */
#include "support/dialog_layouts.h"

#include "platform/platform.h"
#include "ui/settings_dialog.h"

// The fixed size makes a surplus row a compile error, but a missing one would silently become a
// row of nulls and zeros.
const expected_control settings_dialog_layout[settings_dialog_control_count] = {
    {u"STATIC", u"Interpolation", 0x50000000u, 12, 10, 220, 16, -1},
    {u"COMBOBOX", u"", 0x50210003u, 12, 28, 250, 120, settings_id_interpolation},
    {u"STATIC", u"Stereo separation", 0x50000000u, 12, 58, 220, 16, -1},
    {u"COMBOBOX", u"", 0x50210003u, 12, 76, 250, 120, settings_id_separation},
    {u"BUTTON", u"Amiga 500 filter", 0x50010003u, 12, 108, 250, 18, settings_id_amiga_filter},
    {u"BUTTON", u"Play every song in the file", 0x50010003u, 12, 130, 250, 18, settings_id_play_all},
    {u"BUTTON", u"OK", 0x50010001u, 108, 162, 72, 22, vq_idok},
    {u"BUTTON", u"Cancel", 0x50010000u, 188, 162, 72, 22, vq_idcancel},
};
