// The ids of the controls in the plug-in's dialogs, which drivers of the dialogs (the host
// program, the tests) find them by.
#pragma once

enum {
    info_id_text = 2001,
    info_id_song_list = 2002,
    info_id_play = 2003,
    settings_id_interpolation = 2101,
    settings_id_separation = 2102,
    settings_id_amiga_filter = 2103,
    settings_id_play_all = 2104,
};
