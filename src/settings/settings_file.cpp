// The settings file beside the library, or the user's own one: where it is, reading it into
// the current settings and writing them back.
#include "settings/settings_file.h"

#include "base/settings_path.h"
#include "base/text16.h"
#include "platform/platform.h"
#include "settings/player_settings.h"

static const char16_t ini_section[] = u"velloq";

enum { library_path_units = settings_path_units };

// The library's full path as it was at start-up. A relative name is taken against the folder
// current then: a load enters the module's folder later, and the settings file must not move
// with it. Written by the init hook, read on the player's thread.
static char16_t library_path[library_path_units];

void note_library_path(void* instance)
{
    library_path[0] = 0;
    if (!instance) return;
    int length = 0;
    // A cut name would put the file into some other folder.
    if (platform_module_file_name(instance, library_path, library_path_units, &length) != platform_ok ||
        length >= library_path_units - 1)
        library_path[0] = 0;
}

void settings_ini_path(char16_t* buffer, int capacity)
{
    if (!buffer || capacity < 1) return;
    buffer[0] = 0;
    if (!library_path[0]) return;
    settings_file_beside(library_path, platform_path_separator, buffer, capacity);
}

// The user's folder for this plug-in's settings and the file in it; both empty when unknown.
static void user_settings_paths(char16_t* folder, char16_t* file, int capacity)
{
    char16_t base[library_path_units];
    folder[0] = file[0] = 0;
    if (platform_user_settings_folder(base, library_path_units) != platform_ok) return;
    settings_user_paths(base, platform_path_separator, folder, file, capacity);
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
    // The library's file, as it always was.
    settings_ini_path(buffer, capacity < settings_beside_path_units ? capacity : settings_beside_path_units);
}

void load_settings(void)
{
    char16_t path[library_path_units];
    settings_read_path(path, library_path_units);
    player_settings read = default_settings();  // an empty path leaves the defaults
    if (path[0]) {
        read.interpolation = platform_ini_read_int(path, ini_section, u"interpolation", 1);
        read.separation = platform_ini_read_int(path, ini_section, u"separation", 100);
        read.amiga_filter = platform_ini_read_int(path, ini_section, u"amiga_filter", 0);
        read.play_all = platform_ini_read_int(path, ini_section, u"play_all", 0);
    }
    store_current_settings(&read);
}

// All four values in one write: a file takes them all or keeps what it had.
static settings_save_result write_settings(const char16_t* path)
{
    player_settings now = copy_current_settings();
    char16_t texts[4][16];
    text16_format(texts[0], 16, u"%d", (int)now.interpolation);
    text16_format(texts[1], 16, u"%d", (int)now.separation);
    text16_format(texts[2], 16, u"%d", (int)now.amiga_filter);
    text16_format(texts[3], 16, u"%d", (int)now.play_all);
    const platform_ini_value values[4] = {
        {u"interpolation", texts[0]},
        {u"separation", texts[1]},
        {u"amiga_filter", texts[2]},
        {u"play_all", texts[3]},
    };
    return platform_ini_write_values(path, ini_section, values, 4) == platform_ok ? settings_saved : settings_not_saved;
}

// Adds a file to the list of those tried, one to a line.
static void note_tried(char16_t* tried, int capacity, const char16_t* path)
{
    if (!tried || capacity < 1) return;
    if (tried[0]) text16_append(tried, capacity, u"\n");
    text16_append(tried, capacity, path);
}

// A new file in the user's own folder, making the folders it needs; a failed save takes away
// the folders it made, so that it leaves nothing behind.
static settings_save_result write_new_user_file(const char16_t* folder, const char16_t* user)
{
    // The settings folder itself may not be there yet on a new account (~/.config).
    char16_t base[library_path_units];
    bool made_base = false, made_own = false;
    if (platform_user_settings_folder(base, library_path_units) == platform_ok) platform_make_folder(base, &made_base);
    settings_save_result result =
        platform_make_folder(folder, &made_own) == platform_ok ? write_settings(user) : settings_not_saved;
    if (result != settings_saved) {
        if (made_own) platform_remove_empty_folder(folder);
        if (made_base) platform_remove_empty_folder(base);
    }
    return result;
}

settings_save_result save_current_settings(char16_t* tried, int capacity)
{
    if (tried && capacity > 0) tried[0] = 0;
    char16_t folder[library_path_units], user[library_path_units];
    user_settings_paths(folder, user, library_path_units);
    // Once the per-user file exists it is the one read, so it is the one kept up to date.
    if (user[0] && platform_file_exists(user)) {
        if (write_settings(user) == settings_saved) return settings_saved;
        note_tried(tried, capacity, user);
        return settings_not_saved;
    }
    char16_t beside[settings_beside_path_units];
    settings_ini_path(beside, settings_beside_path_units);
    if (beside[0]) {
        if (write_settings(beside) == settings_saved) return settings_saved;
        note_tried(tried, capacity, beside);
    }
    // Whatever keeps the file beside the library from being written (no library path, a
    // path too long for the system's profile functions, a protected install, a full disk),
    // the user's own file keeps the settings instead of losing them.
    if (!user[0]) return settings_not_saved;
    note_tried(tried, capacity, user);
    return write_new_user_file(folder, user);
}
