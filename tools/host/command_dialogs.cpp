// settings, infobox, about: the plug-in's own windows. Headless, the driver prints what it
// sees and closes them; on a real screen a user closes them, or --auto-close does.
#include <stdio.h>

#include "commands.h"
#include "base/text16.h"

static int prepare(plugin_host* host)
{
    char error[256];
    if (plugin_host_start(host, error, (int)sizeof error) != 0) {
        fprintf(stderr, "velloq_host: %s\n", error);
        return -1;
    }
    return 0;
}

// Call it after the plan has been cleared and before the plug-in opens its window. The result, not
// the drive argument, says whether the driver handles the windows; callers judge the report only
// when it is nonzero.
static int begin(plugin_host* host, int drive)
{
    host->dialogs.plan.print_controls = 1;
    int driven = plugin_host_begin_dialogs(host, drive);
    if (!driven) {
        printf("waiting for the window to be closed\n");
        // Flushed so the notice is visible while the plug-in's window is still open, even when
        // stdout is buffered.
        fflush(stdout);
    }
    return driven;
}

int run_settings(plugin_host* host, const host_options* options)
{
    if (prepare(host) != 0) return 1;
    dialog_plan* plan = &host->dialogs.plan;
    dialog_plan_clear(plan);
    // A value of -1 passes through as "leave this setting alone".
    plan->settings_interpolation = options->interpolation;
    plan->settings_separation = options->separation;
    plan->settings_amiga_filter = options->amiga_filter;
    plan->settings_play_all = options->settings_play_all;
    int changes = dialog_plan_changes_settings(plan);
    // Requested changes call for the driver even without --auto-close, since it has to make the
    // choices and press OK.
    int driven = begin(host, options->auto_close || changes);
    host->record->configure(host->main_window);
    plugin_host_end_dialogs(host);
    const dialog_report* report = &host->dialogs.report;
    // With a user at the window there is nothing to verify, so the run counts as a success.
    if (!driven) return 0;
    if (report->dialogs_seen == 0) {
        fprintf(stderr, "velloq_host: the settings dialog did not open\n");
        return 1;
    }
    if (report->failed) {
        fprintf(stderr, "velloq_host: %s\n", report->failure);
        return 1;
    }
    // OK is demanded only when changes were asked for; with --auto-close alone, closing the dialog
    // unconfirmed is fine.
    if (changes) {
        if (!report->settings_confirmed) {
            fprintf(stderr, "velloq_host: the settings dialog did not take OK\n");
            return 1;
        }
        printf("settings confirmed\n");
    }
    return 0;
}

int run_infobox(plugin_host* host, const host_options* options)
{
    if (prepare(host) != 0) return 1;
    dialog_plan_clear(&host->dialogs.plan);
    int driven = begin(host, options->auto_close);
    // The first operand exists because the parser insists on exactly one for infobox.
    host->record->info_box(options->operands[0], host->main_window);
    plugin_host_end_dialogs(host);
    const dialog_report* report = &host->dialogs.report;
    // Either kind of window counts as the info box having opened; it fails only when neither was
    // seen.
    if (driven && report->dialogs_seen == 0 && report->message_boxes_seen == 0) {
        fprintf(stderr, "velloq_host: the info box did not open\n");
        return 1;
    }
    return 0;
}

int run_about(plugin_host* host, const host_options* options)
{
    if (prepare(host) != 0) return 1;
    dialog_plan_clear(&host->dialogs.plan);
    int driven = begin(host, options->auto_close);
    host->record->about(host->main_window);
    plugin_host_end_dialogs(host);
    // Here only a message box counts, unlike the info box, where a dialog is accepted too.
    if (driven && host->dialogs.report.message_boxes_seen == 0) {
        fprintf(stderr, "velloq_host: the About box did not open\n");
        return 1;
    }
    return 0;
}
