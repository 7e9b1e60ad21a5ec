// The hooks that open, change and close the library's lifetime in the player.
#include "plugin/lifetime_hooks.h"

#include "base/text16.h"
#include "module/module_loader.h"
#include "platform/platform.h"
#include "playback/now_playing.h"
#include "playback/play_stop.h"
#include "plugin/plugin_entry.h"
#include "settings/settings_file.h"
#include "ui/dialog_shell.h"
#include "ui/settings_dialog.h"

enum { path_units = 1024 };

int VQ_HOOK init_hook(void)
{
    init_loader_lock();
    set_dialog_instance(the_plugin.instance);
    note_library_path(the_plugin.instance);
    load_settings();
    return plugin_init_success;
}

// A choice that could be saved nowhere still holds for this session; the user is told so,
// and where the plug-in tried to save it.
static void report_unsaved(void* parent, const char16_t* tried)
{
    char16_t text[2 * path_units + 256];
    if (!tried[0]) {
        text16_format(text, (int)(sizeof text / sizeof text[0]),
                   u"The settings could not be saved: neither the plug-in's folder nor your settings folder "
                   u"is known.\n\nThe new settings apply until the player is closed.");
    } else {
        int several = 0;
        for (const char16_t* p = tried; *p; p++) several |= *p == u'\n';
        text16_format(text, (int)(sizeof text / sizeof text[0]),
                   u"The settings could not be saved to %s\n\n%s\n\nThe new settings apply until the player is "
                   u"closed.",
                   several ? u"either of these files:" : u"this file:", tried);
    }
    platform_message_box(parent, text, u"Quaverly", vq_mb_ok | vq_mb_iconwarning);
}

void VQ_HOOK configure_hook(void* parent)
{
    // The dialog has stored and clamped the values when it ends with OK, and touched nothing
    // otherwise; a dialog that did not open counts as cancelled.
    if (run_dialog(parent, u"Quaverly", 220, 130, settings_dialog_proc, 0) != vq_idok) return;
    char16_t tried[2 * path_units + 2];
    if (save_current_settings(tried, (int)(sizeof tried / sizeof tried[0])) != settings_saved)
        report_unsaved(parent, tried);
    playback_note_settings_changed();
}

void VQ_HOOK quit_hook(void)
{
    stop_playback();
    delete_loader_lock();
}
