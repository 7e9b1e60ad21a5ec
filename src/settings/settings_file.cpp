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

static const char16_t user_folder_name[] = u"velloq";

// folder + separator + name into buffer; 0 when it does not fit (a cut path names another file).
static int join_path(char16_t* buffer, int capacity, const char16_t* folder, const char16_t* name)
{
    buffer[0] = 0;
    if (!folder[0] || u16_length(folder) + 1 + u16_length(name) > capacity - 1) return -1;
    const char16_t separator[2] = {platform_path_separator, 0};
    u16_format(buffer, capacity, u"%s%s%s", folder, separator, name);
    buffer[capacity - 1] = 0;
    return 0;
}

// The user's folder for this plug-in's settings and the file in it; both empty when unknown.
static void user_settings_paths(char16_t* folder, char16_t* file, int capacity)
{
    char16_t base[library_path_units];
    folder[0] = file[0] = 0;
    if (platform_user_settings_folder(base, library_path_units) <= 0) return;
    if (join_path(folder, capacity, base, user_folder_name) != 0) return;
    join_path(file, capacity, folder, ini_file_name);
}

void user_settings_path(char16_t* buffer, int capacity)
{
    if (!buffer || capacity < 1) return;
    char16_t folder[library_path_units];
    user_settings_paths(folder, buffer, capacity < library_path_units ? capacity : library_path_units);
}

void settings_read_path(char16_t* buffer, int capacity)
{
    if (!buffer || capacity < 1) return;
    user_settings_path(buffer, capacity);
    if (buffer[0] && platform_file_exists(buffer)) return;
    settings_ini_path(buffer, capacity < 260 ? capacity : 260);  // the library's file, as it always was
}

int VQ_HOOK init_hook(void)
{
    init_loader_lock();
    char16_t path[library_path_units];
    settings_read_path(path, library_path_units);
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

static int write_setting(const char16_t* path, const char16_t* key, int32_t value)
{
    char16_t text[16];
    u16_format(text, 16, u"%d", (int)value);
    return platform_ini_write_string(path, ini_section, key, text);
}

static int write_settings(const char16_t* path)
{
    player_settings now = copy_current_settings();
    int failed = write_setting(path, u"interpolation", now.interpolation) != 0;
    failed |= write_setting(path, u"separation", now.separation) != 0;
    failed |= write_setting(path, u"amiga_filter", now.amiga_filter) != 0;
    failed |= write_setting(path, u"play_all", now.play_all) != 0;
    return failed ? -1 : 0;
}

int save_current_settings(void)
{
    char16_t folder[library_path_units], user[library_path_units];
    user_settings_paths(folder, user, library_path_units);
    // Once the per-user file exists it is the one read, so it is the one kept up to date.
    if (user[0] && platform_file_exists(user)) return write_settings(user);
    char16_t beside[260];
    settings_ini_path(beside, 260);
    if (!beside[0]) return -1;  // no library path: the choice lasts for this session only
    if (write_settings(beside) == 0) return 0;
    // The plug-in's folder cannot be written (a protected install): the user's own file
    // keeps the settings instead of losing them.
    if (!user[0]) return -1;
    // The settings folder itself may not be there yet on a new account (~/.config).
    char16_t base[library_path_units];
    platform_user_settings_folder(base, library_path_units);
    platform_make_folder(base);
    if (platform_make_folder(folder) != 0) return -1;
    return write_settings(user);
}

void VQ_HOOK configure_hook(void* parent)
{
    // The dialog has stored and clamped the values when it ends with OK, and touched nothing
    // otherwise; a dialog that did not open counts as cancelled.
    if (run_dialog(parent, u"Quaverly", 220, 130, settings_dialog_proc, 0) != vq_idok) return;
    save_current_settings();  // a file that cannot be written anywhere is not reported
    // Raised after all four values are stored; the decode thread takes it before reading them.
    if (playback.thread) playback.settings_changed.exchange(1);
}

void VQ_HOOK quit_hook(void)
{
    stop_playback();
    delete_loader_lock();
}
