/*
 * Composes settings paths from text the caller supplies, without looking at the disk. Lengths are
 * tested against capacity before the pieces are joined, because the text16 calls cut a long text
 * silently. A path that fails the test leaves its buffer empty, so the caller gets a whole path or
 * none.
 */
#include "base/settings_path.h"

#include "base/text16.h"

static const char16_t settings_file_name[] = u"velloq.ini";
static const char16_t settings_folder_name[] = u"velloq";

// folder + separator + name; false (out empty) when folder is empty or the path does not fit.
static bool join(char16_t* out, int capacity, const char16_t* folder, char16_t separator, const char16_t* name)
{
    // Emptied before folder is read, so out and folder must be different buffers.
    out[0] = 0;
    if (!folder || !folder[0] || text16_length(folder) + 1 + text16_length(name) > capacity - 1) return false;
    const char16_t between[2] = {separator, 0};
    text16_format(out, capacity, u"%s%s%s", folder, between, name);
    return true;
}

bool settings_file_beside(const char16_t* library_path, char16_t separator, char16_t* out, int capacity)
{
    if (!out || capacity < 1) return false;
    out[0] = 0;
    if (!library_path) return false;
    int folder_end = -1;  // the last separator
    for (int i = 0; library_path[i]; i++)
        if (library_path[i] == u'/' || library_path[i] == separator) folder_end = i;
    // For "/a/b.so" folder_end is 2: three units of folder and ten of name need a capacity of at
    // least 14.
    if (folder_end < 0 || folder_end + 1 + text16_length(settings_file_name) > capacity - 1) return false;
    text16_copy(out, folder_end + 2, library_path);  // the folder and its separator
    text16_append(out, capacity, settings_file_name);
    return true;
}

bool settings_user_paths(const char16_t* user_folder, char16_t separator, char16_t* folder, char16_t* file,
                         int capacity)
{
    if (!folder || !file || capacity < 1) return false;
    if (join(folder, capacity, user_folder, separator, settings_folder_name) &&
        join(file, capacity, folder, separator, settings_file_name))
        return true;
    // The second join can fail after the first has filled folder, so both are emptied together.
    folder[0] = file[0] = 0;
    return false;
}

bool xdg_config_folder(const char* config_home, const char* home, char16_t* out, int capacity)
{
    if (!out || capacity < 1) return false;
    out[0] = 0;
    // A relative XDG_CONFIG_HOME is to be ignored, as if it were not set.
    const char* start = config_home;
    const char16_t* tail = u"";
    if (!start || start[0] != '/') {
        start = home;
        tail = u"/.config";
        if (!start || start[0] != '/') return false;
    }
    int length = utf8_to_text16(start, out, capacity);
    int tail_length = text16_length(tail);
    // length is negative for text that is not valid UTF-8, and it counts the whole text even when
    // out was too small, so a cut conversion is caught here.
    if (length <= 0 || length + tail_length > capacity - 1) {
        out[0] = 0;
        return false;
    }
    text16_append(out, capacity, tail);
    return true;
}
