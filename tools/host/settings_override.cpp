#include "settings_override.h"

#include <stdio.h>
#include <string.h>

#include "base/ini_text.h"
#include "base/settings_path.h"
#include "base/text16.h"
#include "host_os.h"

void settings_file_path(const char16_t* plugin_path, char16_t* out, int capacity)
{
    // The plug-in reads the user's own file whenever it exists (it writes there once its own
    // folder refuses a write), else the file beside the library; each only when its path
    // fits the plug-in's buffers, or it reads none. The library is loaded by its absolute
    // path, which is the name the plug-in then sees.
    char16_t user_folder[settings_path_units], own_folder[settings_path_units];
    if (host_user_settings_folder(user_folder, settings_path_units) > 0 &&
        settings_user_paths(user_folder, host_path_separator, own_folder, out,
                            capacity < settings_path_units ? capacity : settings_path_units) &&
        host_file_exists(out))
        return;
    settings_file_beside(plugin_path, host_path_separator, out,
                         capacity < settings_beside_path_units ? capacity : settings_beside_path_units);
}

// Removes what the plug-in may have left in the folder (its file, a temporary file of a write
// it did not finish), then the folder.
static void visit_remove(void* context, const char16_t* name)
{
    char16_t path[host_path_capacity];
    text16_copy(path, host_path_capacity, (const char16_t*)context);
    char16_t separator[2] = {host_path_separator, 0};
    text16_append(path, host_path_capacity, separator);
    text16_append(path, host_path_capacity, name);
    host_remove_file(path);
}

static void remove_folder_and_files(const char16_t* folder)
{
    host_list_folder(folder, visit_remove, (void*)folder);
    host_remove_folder(folder);
}

static int say(char* error, int capacity, const char* text)
{
    snprintf(error, (size_t)capacity, "%s", text);
    return -1;
}

// The bytes of the file the plug-in would read; 0 on success (no file: no bytes).
static int read_settings(const char16_t* plugin_path, char* bytes, int capacity, int* size, char* error,
                         int error_capacity)
{
    char16_t path[host_path_capacity];
    settings_file_path(plugin_path, path, host_path_capacity);
    *size = 0;
    if (!host_file_exists(path)) return 0;
    FILE* in = host_open_file(path, "rb");
    if (!in) return say(error, error_capacity, "the settings file cannot be read");
    *size = (int)fread(bytes, 1, (size_t)capacity, in);
    int more = fgetc(in) != EOF;
    fclose(in);
    if (more) {
        snprintf(error, (size_t)error_capacity, "the settings file is larger than %d bytes", settings_file_max_bytes);
        return -1;
    }
    if (*size >= 2 && (unsigned char)bytes[0] == 0xFF && (unsigned char)bytes[1] == 0xFE)
        return say(error, error_capacity, "the settings file is UTF-16 text, which is not copied here");
    return 0;
}

int settings_override_begin(settings_override* o, void* library, const char16_t* plugin_path, const char* key,
                            int value, char* error, int error_capacity)
{
    o->active = 0;
    static char original[settings_file_max_bytes];
    int original_size = 0;
    if (read_settings(plugin_path, original, (int)sizeof original, &original_size, error, error_capacity) != 0)
        return -1;
    char number[16];
    snprintf(number, sizeof number, "%d", value);
    ini_edit edit;
    if (!ini_edit_set(original, (size_t)original_size, "velloq", key, number, &edit))
        return say(error, error_capacity, "the setting cannot be written into the settings file");

    switch (host_make_private_folder(o->folder, host_path_capacity)) {
    case host_private_folder_made: break;
    case host_private_folder_not_unicode:
        return say(error, error_capacity,
                   "the temporary folder's name (TMPDIR) is not valid UTF-8 text, so the plug-in cannot be "
                   "pointed at a settings folder in it; name another temporary folder");
    case host_private_folder_too_long:
        return say(error, error_capacity, "the temporary folder's path (TMPDIR) is too long; name a shorter one");
    case host_private_folder_refused:
        return say(error, error_capacity, "cannot make a temporary folder for the plug-in's settings");
    }
    o->active = 1;
    // The plug-in finds its file there only when the path fits its buffers; a copy it would
    // not find would leave the setting off without a word.
    char16_t file[settings_path_units];
    if (!settings_user_paths(o->folder, host_path_separator, o->own_folder, file, settings_path_units)) {
        settings_override_end(o);
        snprintf(error, (size_t)error_capacity,
                 "the temporary folder's path (TMPDIR) is too long for the plug-in, which finds its settings "
                 "only within %d characters; name a shorter one",
                 settings_path_units - 1);
        return -1;
    }
    FILE* out = host_make_folders(o->own_folder) == 0 ? host_create_new_file(file) : nullptr;
    int ok = out != nullptr;
    for (int i = 0; ok && i < edit.count; i++) ok = fwrite(edit.pieces[i], 1, edit.sizes[i], out) == edit.sizes[i];
    if (out && fclose(out) != 0) ok = 0;
    if (!ok) {
        settings_override_end(o);
        return say(error, error_capacity, "cannot write the plug-in's settings into a temporary folder");
    }
    if (host_redirect_user_settings_folder(library, o->folder) != 0) {
        settings_override_end(o);
        return say(error, error_capacity, "cannot point the plug-in at a settings folder of this run's own");
    }
    return 0;
}

void settings_override_end(settings_override* o)
{
    if (!o->active) return;
    o->active = 0;
    if (o->own_folder[0]) remove_folder_and_files(o->own_folder);  // never a listing of "" + separator
    host_remove_folder(o->folder);
}
