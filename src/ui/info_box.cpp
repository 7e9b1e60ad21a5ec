// The info box of a module file, with its song chooser, and the About box. Everything the box
// shows is worked out before it opens, so a module loaded for it is released first.
#include "ui/info_box.h"

#include <string.h>
#include <xmp.h>

#include "base/text16.h"
#include "base/time_text.h"
#include "module/file_info.h"
#include "playback/now_playing.h"
#include "settings/player_settings.h"
#include "ui/dialog_shell.h"

enum {
    title_units = 256,
    format_units = 128,
    format_max_chars = 127,
    time_units = 32,
    comment_units = 2000,
    comment_max_chars = 1999,
    song_item_units = 64,
    path_units = sizeof(info_box_params::path) / sizeof(char16_t),
};

static const char16_t box_caption[] = u"Quaverly";

// Amiga text ends its lines with a bare LF, and a multi-line edit control breaks only at
// CR LF: each LF not already behind a CR gets one. Everything else stays as it was read.
static void with_crlf_line_ends(char16_t* destination, int capacity, const char16_t* source)
{
    int n = 0;
    for (int i = 0; source[i] && n < capacity - 1; i++) {
        if (source[i] == u'\n' && (i == 0 || source[i - 1] != u'\r')) {
            if (n + 2 > capacity - 1) break;
            destination[n++] = u'\r';
        }
        destination[n++] = source[i];
    }
    destination[n] = 0;
}

// A song's length as the playlist shows it, as the dialog's own (UTF-16) text.
static void format_song_length(char16_t* destination, int32_t milliseconds)
{
    char digits[time_units];
    format_time(milliseconds, digits, time_units);
    text16_widen(destination, time_units, digits, time_units);
}

// Fills the record from a summary; selected_song and is_playing_file are already set.
static void fill_params(info_box_params* params, const char16_t* path, const module_summary* summary)
{
    int32_t play_all = copy_current_settings().play_all;
    params->song_count = summary->song_count > summary_max_songs ? summary_max_songs : summary->song_count;
    if (params->song_count < 0) params->song_count = 0;
    if (params->selected_song < 0 || params->selected_song >= params->song_count) params->selected_song = 0;
    for (int32_t i = 0; i < params->song_count; i++) params->song_durations[i] = summary->song_durations[i];

    char16_t title[title_units];
    char16_t format[format_units];
    char16_t time[time_units];
    char16_t comment[comment_units];
    char16_t comment_lines[comment_units * 2];  // room for a CR before every character
    format_title(title, title_units, path, summary, params->selected_song, play_all);
    text16_widen(format, format_units, summary->type, format_max_chars);
    format_song_length(time, song_length_ms(summary, play_all, params->selected_song));
    text16_widen(comment, comment_units, summary->comment, comment_max_chars);
    with_crlf_line_ends(comment_lines, comment_units * 2, comment);
    text16_format(params->info_text, info_text_units,
               u"Title: %s\r\nFormat: %s\r\nChannels: %d\r\nPatterns: %d\r\nInstruments: %d\r\nSamples: %d\r\n"
               u"Songs: %d\r\nLength: %s\r\n\r\n%s",
               title, format, (int)summary->channels, (int)summary->patterns, (int)summary->instruments,
               (int)summary->samples, (int)summary->song_count, time, comment_lines);
    params->info_text[info_text_units - 1] = 0;
}

int VQ_HOOK show_info_box(const char16_t* path, void* parent)
{
    info_box_params params;
    module_summary local;
    now_playing view;
    char comment[comment_units];
    memset(&params, 0, sizeof params);
    memset(&local, 0, sizeof local);

    // A null path is the file that plays, if any.
    if (playback_now_playing(path && path[0] ? path : nullptr, &view, comment, comment_units)) {
        text16_copy(params.path, path_units, path && path[0] ? path : view.path);
        params.selected_song = view.song;
        params.is_playing_file = 1;
        view.summary.comment = comment;
        fill_params(&params, params.path, &view.summary);
    } else {
        if (!path || !path[0]) return 1;
        text16_copy(params.path, path_units, path);
        if (summarize_file(path, &local, copy_current_settings().play_all, nullptr) != load_ok) {
            free_module_summary(&local);
            platform_message_box(parent, u"This file is not a MED or OctaMED module.", box_caption,
                                 vq_mb_iconwarning | vq_mb_ok);
            return 1;
        }
        fill_params(&params, path, &local);
        free_module_summary(&local);
    }

    run_dialog(parent, u"OctaMED module", 250, 170, info_dialog_proc, (intptr_t)&params);
    return 1;
}

static void create_song_chooser(void* dialog, const info_box_params* params)
{
    add_child_control(dialog, u"STATIC", u"Song", 0, 10, 196, 40, 16, -1);
    void* list = add_child_control(dialog, u"COMBOBOX", u"", VQ_CBS_DROPDOWNLIST | VQ_WS_VSCROLL | VQ_WS_TABSTOP, 50,
                                   194, 200, 140, info_id_song_list);
    for (int32_t i = 0; i < params->song_count; i++) {
        char16_t time[time_units];
        char16_t item[song_item_units];
        format_song_length(time, params->song_durations[i]);
        text16_format(item, song_item_units, u"Song %d  (%s)", (int)(i + 1), time);
        item[song_item_units - 1] = 0;
        intptr_t index = platform_send_message(list, vq_cb_addstring, 0, (intptr_t)item);
        platform_send_message(list, vq_cb_setitemdata, (uintptr_t)index, i);
    }
    platform_send_message(list, vq_cb_setcursel, (uintptr_t)params->selected_song, 0);
    add_child_control(dialog, u"BUTTON", u"Play this song", VQ_WS_TABSTOP | (params->is_playing_file ? 0 : VQ_WS_DISABLED),
                      260, 192, 110, 22, info_id_play);
}

static void create_controls(void* dialog, const info_box_params* params)
{
    if (params) {
        add_child_control(dialog, u"EDIT", params->info_text,
                          VQ_WS_BORDER | VQ_WS_VSCROLL | VQ_ES_MULTILINE | VQ_ES_AUTOVSCROLL | VQ_ES_READONLY, 10, 8,
                          360, 180, info_id_text);
        if (params->song_count > 1) create_song_chooser(dialog, params);
    }
    add_child_control(dialog, u"BUTTON", u"Close", VQ_WS_TABSTOP | VQ_BS_DEFPUSHBUTTON, 298, 230, 72, 22, vq_idcancel);
}

// The play button: the chosen song goes to the decode thread, which takes it when it can.
static intptr_t play_chosen_song(void* dialog)
{
    const info_box_params* params = (const info_box_params*)platform_get_user_data(dialog);
    if (!params || !params->is_playing_file) return 0;
    intptr_t chosen = platform_send_message(platform_dialog_item(dialog, info_id_song_list), vq_cb_getcursel, 0, 0);
    // Only the file the box shows takes the song: if the player has moved on to another file
    // meanwhile, nothing is asked of that one.
    if (chosen >= 0) playback_request_song(params->path, (int32_t)chosen);
    platform_end_dialog(dialog, 1);
    return 1;
}

intptr_t VQ_CALLBACK info_dialog_proc(void* dialog, unsigned message, uintptr_t wparam, intptr_t lparam)
{
    switch (message) {
    case vq_wm_initdialog:
        platform_set_user_data(dialog, lparam);
        create_controls(dialog, (const info_box_params*)lparam);
        return 1;
    case vq_wm_command:
        switch (wparam & 0xFFFF) {  // the notification code is not looked at
        case vq_idok:
        case vq_idcancel:
            platform_end_dialog(dialog, 1);
            return 1;
        case info_id_play:
            return play_chosen_song(dialog);
        default:
            return 0;
        }
    case vq_wm_close:
        platform_end_dialog(dialog, 1);
        return 1;
    default:
        return 0;
    }
}

void VQ_HOOK show_about(void* parent)
{
    // The libxmp version is the one this library is compiled with.
    platform_message_box(parent,
                         u"Quaverly 1.0\n"
                         u"Winamp 5.9 input plugin for MED and OctaMED modules.\n"
                         u"\n"
                         u"Plays MED 1.12 through OctaMED Soundstudio (MMD0-MMD3, MMDC),\n"
                         u"including synth and hybrid instruments, using libxmp " XMP_VERSION " (MIT).\n"
                         u"\n"
                         u"OctaMED was written by Vantor.\n"
                         u"MIDI-out instruments are not rendered as Amiga audio.",
                         u"About Quaverly", vq_mb_iconinformation | vq_mb_ok);
}
