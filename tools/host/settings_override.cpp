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
            if (equals < content_end && trimmed_equals(first, equals, key)) {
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

int settings_override_set(settings_override* saved, const char16_t* ini_path, const char* key, int value,
                          char* error, int error_capacity)
{
    char16_t previous_path[host_path_capacity];
    text16_copy(previous_path, host_path_capacity, saved->active ? saved->path : u"");
    if (!saved->active || !text16_equal(previous_path, ini_path)) {
        saved->active = 0;
        saved->size = 0;
        saved->existed = 0;
        text16_copy(saved->path, host_path_capacity, ini_path);
        FILE* in = host_open_file(ini_path, "rb");
        if (in) {
            saved->existed = 1;
            saved->size = (int)fread(saved->original, 1, sizeof saved->original, in);
            int more = fgetc(in) != EOF;
            fclose(in);
            if (more) {
                snprintf(error, (size_t)error_capacity, "the settings file is larger than %d bytes",
                         settings_file_max_bytes);
                return -1;
            }
            if (saved->size >= 2 && (unsigned char)saved->original[0] == 0xFF &&
                (unsigned char)saved->original[1] == 0xFE) {
                snprintf(error, (size_t)error_capacity, "the settings file is UTF-16 text, which is not edited here");
                return -1;
            }
        }
        saved->active = 1;
    }
    // Start from what is in the file now: earlier keys of this run stay.
    static char current[settings_file_max_bytes];
    int current_size = 0;
    FILE* in = host_open_file(ini_path, "rb");
    if (in) {
        current_size = (int)fread(current, 1, sizeof current, in);
        fclose(in);
    }
    static char updated[settings_file_max_bytes + 256];
    char number[16];
    snprintf(number, sizeof number, "%d", value);
    int size = 0;
    if (ini_text_set(current, current_size, "velloq", key, number, updated, (int)sizeof updated, &size) != 0) {
        snprintf(error, (size_t)error_capacity, "the settings file would grow too large");
        return -1;
    }
    FILE* out = host_open_file(ini_path, "wb");
    if (!out) {
        snprintf(error, (size_t)error_capacity, "cannot write the settings file");
        return -1;
    }
    int ok = fwrite(updated, 1, (size_t)size, out) == (size_t)size;
    if (fclose(out) != 0) ok = 0;
    if (!ok) {
        snprintf(error, (size_t)error_capacity, "cannot write the settings file");
        return -1;
    }
    return 0;
}

void settings_override_restore(settings_override* saved)
{
    if (!saved->active) return;
    saved->active = 0;
    if (!saved->existed) {
        host_remove_file(saved->path);
        return;
    }
    FILE* out = host_open_file(saved->path, "wb");
    if (!out) return;
    fwrite(saved->original, 1, (size_t)saved->size, out);
    fclose(out);
}
