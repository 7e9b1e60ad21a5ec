/*
 * Answers the plug-in's dialogs and message boxes in place of a user, following the session's plan
 * and noting in its report what was seen and done. drive_dialog takes an open dialog, tells the
 * info box from the settings dialog by the controls it holds, lets the matching routine work it,
 * and closes it if it is still open. Windows are reached only through the dialog_ops table and its
 * opaque os pointer, so the steps here do not depend on one window system. The plan must be set
 * before a dialog opens. Failures are not returned: the first one is kept as text in the report.
 */
#include "dialog_driver.h"

#include <stdio.h>
#include <string.h>

#include "base/text16.h"

// Prints UTF-16 text as UTF-8 (at most 8192 units); an unpaired surrogate shows as '?'.
static void print16(FILE* stream, const char16_t* text)
{
    char16_t shown[8192 + 1];
    int n = text16_copy(shown, (int)(sizeof shown / sizeof shown[0]), text);
    for (int i = 0; i < n; i++) {
        // Reading shown[i + 1] is within bounds because the terminator follows the last unit. A
        // high half in last place meets that 0 and becomes '?'. D83D DE00 is kept as a pair, while
        // D83D 0041 turns into "?A".
        int pair = shown[i] >= 0xD800 && shown[i] <= 0xDBFF && shown[i + 1] >= 0xDC00 && shown[i + 1] <= 0xDFFF;
        // Steps over the low half, which the next round would otherwise take for an unpaired one.
        if (pair) i++;
        else if (shown[i] >= 0xD800 && shown[i] <= 0xDFFF) shown[i] = u'?';
    }
    char buffer[3 * 8192 + 1];  // on the stack: the dialog watcher prints from its own thread
    text16_to_utf8(shown, buffer, (int)sizeof buffer);
    fputs(buffer, stream);
}

// In the plan -1 means "leave alone", since 0 is a real request: the first song, or a check box
// switched off. Zeroing the struct would therefore ask for changes.
void dialog_plan_clear(dialog_plan* plan)
{
    plan->print_controls = 0;
    plan->song_index = -1;
    plan->settings_interpolation = -1;
    plan->settings_separation = -1;
    plan->settings_amiga_filter = -1;
    plan->settings_play_all = -1;
}

void dialog_report_clear(dialog_report* report)
{
    memset(report, 0, sizeof *report);
    // 0 would name the first song as selected, so "none" needs -1.
    report->song_selected = -1;
}

// Looks at the four settings only; a plan that just prints controls or picks a song leaves the
// settings dialog unconfirmed.
int dialog_plan_changes_settings(const dialog_plan* plan)
{
    return plan->settings_interpolation >= 0 || plan->settings_separation >= 0 || plan->settings_amiga_filter >= 0 ||
           plan->settings_play_all >= 0;
}

static void fail(dialog_report* report, const char* text)
{
    if (report->failed) return;  // the first reason is the one that matters
    report->failed = 1;
    snprintf(report->failure, sizeof report->failure, "%s", text);
}

// Class names of the real window system come back in their registered spelling ("ComboBox").
static int same_class(const char16_t* a, const char* b)
{
    // Only ASCII letters are folded, by subtracting 32: 'o' (0x6F) becomes 'O' (0x4F).
    for (; *a && *b; a++, b++) {
        char16_t x = *a >= u'a' && *a <= u'z' ? (char16_t)(*a - 32) : *a;
        char y = *b >= 'a' && *b <= 'z' ? (char)(*b - 32) : *b;
        if (x != (char16_t)y) return 0;
    }
    // Both must end together, or "Combo" would match "COMBOBOX".
    return *a == 0 && *b == 0;
}

// Returns the number of items stored, held between 0 and max; a negative count is the combo box's
// error answer. Items past max are left out.
static int read_items(const dialog_ops* ops, void* os, void* combo, char16_t (*items)[dialog_item_capacity], int max)
{
    intptr_t count = ops->send(os, combo, dialog_msg_cb_getcount, 0, 0);
    if (count < 0) count = 0;
    if (count > max) count = max;
    for (int i = 0; i < (int)count; i++) {
        char16_t text[512] = {0};
        // The message that fetches the text carries no buffer size, so the length is asked first.
        // Up to 511 units fit beside the terminator; a longer text, or an error, leaves the item
        // empty but keeps its index.
        intptr_t length = ops->send(os, combo, dialog_msg_cb_getlbtextlen, (uintptr_t)i, 0);
        if (length >= 0 && length < (intptr_t)(sizeof text / sizeof text[0]))
            ops->send(os, combo, dialog_msg_cb_getlbtext, (uintptr_t)i, (intptr_t)text);
        text16_copy(items[i], dialog_item_capacity, text);
    }
    return (int)count;
}

static void print_indented(const char16_t* text)
{
    // Multi-line texts (the info box's) one line at a time, CR LF or LF.
    char16_t line[2048];
    int n = 0;
    // The terminator is handled as a line end too, so the last line is printed without a newline
    // after it. "a", CR, LF, "b" gives two lines; a text ending in LF gives a last empty one.
    for (const char16_t* p = text;; p++) {
        if (*p == 0 || *p == u'\n') {
            if (n > 0 && line[n - 1] == u'\r') n--;
            line[n] = 0;
            printf("      | ");
            print16(stdout, line);
            printf("\n");
            n = 0;
            if (*p == 0) break;
        } else if (n < (int)(sizeof line / sizeof line[0]) - 1) {
            // Units beyond 2047 in one line are dropped until the next line break.
            line[n++] = *p;
        }
    }
}

static void print_controls(const dialog_ops* ops, void* os, void* dialog)
{
    char16_t caption[256];
    ops->caption(os, dialog, caption, 256);
    int count = ops->control_count(os, dialog);
    printf("dialog \"");
    print16(stdout, caption);
    printf("\": %d controls\n", count);
    for (int i = 0; i < count; i++) {
        void* control = ops->control_at(os, dialog, i);
        if (!control) continue;
        char16_t class_name[64];
        static char16_t text[dialog_text_capacity];  // only the thread that drives dialogs prints them
        ops->class_name(os, control, class_name, 64);
        ops->text(os, control, text, dialog_text_capacity);
        int x = 0, y = 0, w = 0, h = 0;
        ops->rect(os, control, &x, &y, &w, &h);
        int id = ops->id(os, control);
        printf("  %d. ", i + 1);
        print16(stdout, class_name);
        printf(" id %d at %d,%d size %dx%d style 0x%08X%s", id, x, y, w, h, (unsigned)ops->style(os, control),
               ops->is_enabled(os, control) ? "" : " disabled");
        int multi_line = 0;
        for (const char16_t* p = text; *p; p++)
            if (*p == u'\n') multi_line = 1;
        // The low four bits of a button's style hold its type. Only a check state of 1 prints as
        // checked.
        if (same_class(class_name, "BUTTON") && (ops->style(os, control) & 0xF) == 3)  // auto check box
            printf(" %s", ops->send(os, control, dialog_msg_bm_getcheck, 0, 0) == 1 ? "checked" : "unchecked");
        if (!multi_line) {
            printf(" \"");
            print16(stdout, text);
            printf("\"\n");
        } else {
            printf("\n");
            print_indented(text);
        }
        if (same_class(class_name, "COMBOBOX")) {
            static char16_t items[dialog_max_songs][dialog_item_capacity];
            int n = read_items(ops, os, control, items, dialog_max_songs);
            // With nothing selected this is -1, which equals no k, so no item gets marked.
            intptr_t selected = ops->send(os, control, dialog_msg_cb_getcursel, 0, 0);
            for (int k = 0; k < n; k++) {
                printf("      item %d: \"", k);
                print16(stdout, items[k]);
                // The item data is printed because pick_by_data finds a setting by it, not by
                // position.
                printf("\" data %ld%s\n", (long)ops->send(os, control, dialog_msg_cb_getitemdata, (uintptr_t)k, 0),
                       k == selected ? " selected" : "");
            }
        }
    }
    fflush(stdout);
}

// The report is filled first, whatever the plan says, so a caller can list the songs without
// choosing one. Only then is a song request checked and carried out.
static void drive_info_box(dialog_session* session, const dialog_ops* ops, void* os, void* dialog)
{
    dialog_report* report = &session->report;
    void* info = ops->item(os, dialog, info_id_text);
    if (info) ops->text(os, info, report->info_text, dialog_text_capacity);
    void* list = ops->item(os, dialog, info_id_song_list);
    void* play = ops->item(os, dialog, info_id_play);
    if (list) {
        report->song_list_found = 1;
        report->song_count = read_items(ops, os, list, report->songs, dialog_max_songs);
        report->song_selected = (int)ops->send(os, list, dialog_msg_cb_getcursel, 0, 0);
    }
    report->play_button_enabled = play && ops->is_enabled(os, play);

    int wanted = session->plan.song_index;
    if (wanted < 0) return;
    char text[200];
    if (!list) {
        fail(report, "the info box shows no song list (the module has one song only)");
        return;
    }
    if (wanted >= report->song_count) {
        // The plan counts songs from 0, the message from 1: index 2 in a list of two reads "song 3
        // was asked for".
        snprintf(text, sizeof text, "song %d was asked for, but the info box lists %d songs", wanted + 1,
                 report->song_count);
        fail(report, text);
        return;
    }
    if (!report->play_button_enabled) {
        fail(report, "the info box's \"Play this song\" button is disabled (is this the playing file?)");
        return;
    }
    // The choice has to stand in the list before the button is pressed. The box closing is what
    // counts as the request being taken.
    ops->pick(os, dialog, info_id_song_list, wanted);
    ops->click(os, dialog, info_id_play);
    report->song_requested = ops->is_ended(os, dialog);
    if (!report->song_requested) fail(report, "the info box stayed open after \"Play this song\"");
}

// Matches the item data, so the order of the list does not matter: with data 0, 50, 100, the value
// 100 picks index 2. A missing list counts as having no items and ends in the same failure as an
// unknown value.
static void pick_by_data(dialog_session* session, const dialog_ops* ops, void* os, void* dialog, int id, int value)
{
    if (value < 0) return;
    void* combo = ops->item(os, dialog, id);
    intptr_t count = combo ? ops->send(os, combo, dialog_msg_cb_getcount, 0, 0) : 0;
    for (int i = 0; i < (int)count; i++) {
        if (ops->send(os, combo, dialog_msg_cb_getitemdata, (uintptr_t)i, 0) == value) {
            ops->pick(os, dialog, id, i);
            return;
        }
    }
    char text[160];
    snprintf(text, sizeof text, "the settings dialog offers no item of value %d in list %d", value, id);
    fail(&session->report, text);
}

static void set_check(const dialog_ops* ops, void* os, void* dialog, int id, int wanted)
{
    if (wanted < 0) return;
    void* box = ops->item(os, dialog, id);
    if (!box) return;
    int checked = ops->send(os, box, dialog_msg_bm_getcheck, 0, 0) == 1;
    // Clicking without comparing first would switch off a box that is already as wanted.
    if (checked != (wanted != 0)) ops->click(os, dialog, id);  // a click toggles an auto check box
}

static void drive_settings(dialog_session* session, const dialog_ops* ops, void* os, void* dialog)
{
    const dialog_plan* plan = &session->plan;
    if (!dialog_plan_changes_settings(plan)) return;
    pick_by_data(session, ops, os, dialog, settings_id_interpolation, plan->settings_interpolation);
    pick_by_data(session, ops, os, dialog, settings_id_separation, plan->settings_separation);
    set_check(ops, os, dialog, settings_id_amiga_filter, plan->settings_amiga_filter);
    set_check(ops, os, dialog, settings_id_play_all, plan->settings_play_all);
    // The flag belongs to the whole session, so a failure from an earlier dialog withholds OK as
    // well. drive_dialog then closes the box unconfirmed.
    if (session->report.failed) return;  // leave the settings as they were
    ops->click(os, dialog, vq_idok);
    session->report.settings_confirmed = ops->is_ended(os, dialog);
}

void drive_dialog(dialog_session* session, const dialog_ops* ops, void* os, void* dialog)
{
    if (!session || !ops || !dialog) return;
    session->report.dialogs_seen++;
    if (session->plan.print_controls) print_controls(ops, os, dialog);
    if (ops->item(os, dialog, info_id_text))
        drive_info_box(session, ops, os, dialog);
    else if (ops->item(os, dialog, settings_id_interpolation))
        drive_settings(session, ops, os, dialog);
    // The play button or OK may have ended the dialog already; one that was only looked at, or
    // where a step failed, is still open and is closed here.
    if (!ops->is_ended(os, dialog)) ops->close_box(os, dialog);
}

// The report keeps the text and caption of the latest box only, while the count covers them all.
// Without a session the box is just answered.
int drive_message_box(dialog_session* session, const char16_t* text, const char16_t* caption)
{
    if (session) {
        session->report.message_boxes_seen++;
        text16_copy(session->report.message_box_text, 1024, text);
        text16_copy(session->report.message_box_caption, 128, caption);
        if (session->plan.print_controls) {
            printf("message box \"");
            print16(stdout, caption);
            printf("\":\n");
            print_indented(text ? text : u"");
            fflush(stdout);
        }
    }
    return 1;  // OK
}
