// The settings file beside the library, and the hooks that open, change and close the
// library's lifetime.
#include "settings/settings_file.h"

#include "host/utf16_text.h"
#include "module/module_loader.h"
#include "platform/platform.h"
#include "playback/play_stop.h"
#include "playback/playback_state.h"
#include "settings/player_settings.h"
#include "ui/dialog_shell.h"
#include "ui/settings_dialog.h"

static const char16_t ini_section[] = u"velloq";
static const char16_t ini_file_name[] = u"velloq.ini";

enum { library_path_units = 1024 };

void settings_ini_path(char16_t* buffer, int capacity)
{
    if (!buffer || capacity < 1) return;
    buffer[0] = 0;
    if (!the_plugin.instance) return;
    char16_t library[library_path_units];
    int length = platform_module_file_name(the_plugin.instance, library, library_path_units);
    // A cut name would put the file into some other folder.
    if (length <= 0 || length >= library_path_units - 1) return;
    int cut = -1;
    for (int i = 0; i < length; i++)
        if (library[i] == platform_path_separator) cut = i;
    if (cut < 0) return;
    library[cut] = 0;
    const char16_t separator[2] = {platform_path_separator, 0};
    // A path that does not fit would name another file: no path at all then.
    if (u16_length(library) + 1 + u16_length(ini_file_name) > capacity - 1) return;
    u16_format(buffer, capacity, u"%s%s%s", library, separator, ini_file_name);
    buffer[capacity - 1] = 0;
}

int VQ_HOOK init_hook(void)
{
    init_loader_lock();
    char16_t path[260];
    settings_ini_path(path, 260);
    player_settings read = {1, 100, 0, 0};  // an empty path leaves the defaults
    if (path[0]) {
        read.interpolation = platform_ini_read_int(path, ini_section, u"interpolation", 1);
        read.separation = platform_ini_read_int(path, ini_section, u"separation", 100);
        read.amiga_filter = platform_ini_read_int(path, ini_section, u"amiga_filter", 0);
        read.play_all = platform_ini_read_int(path, ini_section, u"play_all", 0);
    }
    store_current_settings(&read);
    clamp_settings();
    return 0;
}

static void write_setting(const char16_t* path, const char16_t* key, int32_t value)
{
    char16_t text[16];
    u16_format(text, 16, u"%d", (int)value);
    platform_ini_write_string(path, ini_section, key, text);  // a failed write is not reported
}

void VQ_HOOK configure_hook(void* parent)
{
    // The dialog has stored and clamped the values when it ends with OK, and touched nothing
    // otherwise; a dialog that did not open counts as cancelled.
    if (run_dialog(parent, u"Quaverly", 220, 130, settings_dialog_proc, 0) != vq_idok) return;
    char16_t path[260];
    settings_ini_path(path, 260);
    if (path[0]) {
        player_settings now = copy_current_settings();
        write_setting(path, u"interpolation", now.interpolation);
        write_setting(path, u"separation", now.separation);
        write_setting(path, u"amiga_filter", now.amiga_filter);
        write_setting(path, u"play_all", now.play_all);
    }
    // Raised after all four values are stored; the decode thread takes it before reading them.
    if (playback.thread) playback.settings_changed.exchange(1);
}

void VQ_HOOK quit_hook(void)
{
    stop_playback();
    delete_loader_lock();
}
