#include "settings_override.h"

#include <stdio.h>
#include <string.h>

#include "host_os.h"
#include "text16.h"

void settings_file_path(const char16_t* plugin_path, char16_t* out, int capacity)
{
    // The plug-in reads the user's own file whenever it exists (it writes there once its own
    // folder refuses a write), else the file beside the library.
    if (host_user_settings_folder(out, capacity) > 0) {
        text16_append(out, capacity, host_path_separator == u'/' ? u"/velloq/velloq.ini" : u"\\velloq\\velloq.ini");
        if (host_file_exists(out)) return;
    }
    text16_copy(out, capacity, plugin_path);
    char16_t* name = (char16_t*)text16_file_part(out);
    *name = 0;
    text16_append(out, capacity, u"velloq.ini");
}

static int lower(int c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; }

// Compares [begin, end) after trimming blanks with the name, without case.
static int trimmed_equals(const char* begin, const char* end, const char* name)
{
    while (begin < end && (*begin == ' ' || *begin == '\t')) begin++;
    while (end > begin && (end[-1] == ' ' || end[-1] == '\t')) end--;
    size_t n = strlen(name);
    if ((size_t)(end - begin) != n) return 0;
    for (size_t i = 0; i < n; i++)
        if (lower((unsigned char)begin[i]) != lower((unsigned char)name[i])) return 0;
    return 1;
}

namespace {
struct text_out {
    char* data;
    int capacity;
    int size;
    int overflow;
};
}  // namespace

static void emit(text_out* out, const char* bytes, int count)
{
    if (out->size + count > out->capacity) {
        out->overflow = 1;
        return;
    }
    memcpy(out->data + out->size, bytes, (size_t)count);
    out->size += count;
}

static void emit_key(text_out* out, const char* key, const char* value, const char* line_end)
{
    emit(out, key, (int)strlen(key));
    emit(out, "=", 1);
    emit(out, value, (int)strlen(value));
    emit(out, line_end, (int)strlen(line_end));
}

int ini_text_set(const char* text, int size, const char* section, const char* key, const char* value, char* out_data,
                 int capacity, int* out_size)
{
    text_out out = {out_data, capacity, 0, 0};
    const char* line_end = "\n";
    for (int i = 0; i + 1 < size; i++)
        if (text[i] == '\r' && text[i + 1] == '\n') {
            line_end = "\r\n";
            break;
        }
    int in_section = 0, section_seen = 0, done = 0;
    const char* p = text;
    const char* end = text + size;
    while (p < end) {
        const char* eol = p;
        while (eol < end && *eol != '\n') eol++;
        const char* content_end = eol > p && eol[-1] == '\r' ? eol - 1 : eol;
        const char* next = eol < end ? eol + 1 : eol;
        const char* first = p;
        if (p == text && size >= 3 && memcmp(p, "\xEF\xBB\xBF", 3) == 0) first += 3;  // UTF-8 byte order mark
        while (first < content_end && (*first == ' ' || *first == '\t')) first++;
        if (first < content_end && *first == '[') {
            if (in_section && !done) {  // key missing in its section: add it at the end
                emit_key(&out, key, value, line_end);
                done = 1;
            }
            const char* close = first;
            while (close < content_end && *close != ']') close++;
            in_section = close < content_end && trimmed_equals(first + 1, close, section);
            section_seen |= in_section;
        } else if (in_section && !done) {
            const char* equals = first;
            while (equals < content_end && *equals != '=') equals++;
            // "key" alone is the key with no value, as the profile functions read it.
            if (trimmed_equals(first, equals, key)) {
                emit_key(&out, key, value, line_end);
                done = 1;
                p = next;
                continue;
            }
        }
        emit(&out, p, (int)(content_end - p));
        emit(&out, line_end, (int)strlen(line_end));  // a last line without one gets one
        p = next;
    }
    if (!done) {
        if (!section_seen) {
            emit(&out, "[", 1);
            emit(&out, section, (int)strlen(section));
            emit(&out, "]", 1);
            emit(&out, line_end, (int)strlen(line_end));
        }
        emit_key(&out, key, value, line_end);
    }
    *out_size = out.size;
    return out.overflow ? -1 : 0;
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
    static char updated[settings_file_max_bytes + 256];
    int original_size = 0, size = 0;
    if (read_settings(plugin_path, original, (int)sizeof original, &original_size, error, error_capacity) != 0)
        return -1;
    char number[16];
    snprintf(number, sizeof number, "%d", value);
    if (ini_text_set(original, original_size, "velloq", key, number, updated, (int)sizeof updated, &size) != 0)
        return say(error, error_capacity, "the settings file would grow too large");

    if (host_make_private_folder(o->folder, host_path_capacity) != 0)
        return say(error, error_capacity, "cannot make a temporary folder for the plug-in's settings");
    o->active = 1;
    char16_t separator[2] = {host_path_separator, 0};
    text16_copy(o->own_folder, host_path_capacity, o->folder);
    text16_append(o->own_folder, host_path_capacity, separator);
    text16_append(o->own_folder, host_path_capacity, u"velloq");
    char16_t file[host_path_capacity];
    text16_copy(file, host_path_capacity, o->own_folder);
    text16_append(file, host_path_capacity, separator);
    text16_append(file, host_path_capacity, u"velloq.ini");
    FILE* out = host_make_folders(o->own_folder) == 0 ? host_create_new_file(file) : nullptr;
    int ok = out && fwrite(updated, 1, (size_t)size, out) == (size_t)size;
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
    remove_folder_and_files(o->own_folder);
    host_remove_folder(o->folder);
}
