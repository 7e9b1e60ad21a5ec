/*
 * Finds and changes keys in the bytes of an INI text while keeping the bytes around them.
 * ini_locate makes one pass over the lines and records byte offsets, ini_edit_set turns those into
 * a list of pieces to keep or insert, and ini_text_with_values joins the pieces into a new buffer,
 * once for each key. Offsets hold only for the exact bytes they were found in, so each key is
 * located afresh in the text the previous one produced.
 */
#include "base/ini_text.h"

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

static int is_blank(char c) { return c == ' ' || c == '\t'; }

// Folds ASCII letters only, whatever the locale, so bytes outside ASCII must match exactly.
static char fold(char c) { return (c >= 'a' && c <= 'z') ? (char)(c - 'a' + 'A') : c; }

static int same_name(const char* a, size_t a_length, const char* b)
{
    size_t b_length = strlen(b);
    if (a_length != b_length) return 0;
    for (size_t i = 0; i < a_length; i++)
        if (fold(a[i]) != fold(b[i])) return 0;
    return 1;
}

struct line_span {
    size_t start;       // first byte of the line
    size_t end;         // end of its content (before "\r\n" or "\n")
    size_t next;        // first byte of the next line
    // 0 only for a last line without "\n"; anything inserted after such a line needs a break
    // first.
    int has_break;
};

static line_span line_at(const char* bytes, size_t size, size_t start)
{
    line_span line = {start, start, start, 0};
    const char* found = (const char*)memchr(bytes + start, '\n', size - start);
    if (!found) {
        line.end = line.next = size;
    } else {
        line.end = (size_t)(found - bytes);
        line.next = line.end + 1;
        line.has_break = 1;
    }
    // One "\r" at most is dropped, also on a last line without "\n"; next still points past the
    // whole break.
    if (line.end > start && bytes[line.end - 1] == '\r') line.end--;
    return line;
}

// Offsets count from the start of bytes, byte order mark included. The first matching key in any
// section of that name wins, while section_end follows only the first such section. With null
// bytes the place stays all zero.
void ini_locate(const char* bytes, size_t size, const char* section, const char* key, ini_key_place* place)
{
    memset(place, 0, sizeof *place);
    if (!bytes) return;
    size_t position = 0;
    // Left in place, the mark would hide a "[" at the start of the first line, and that section
    // would not be found.
    if (size >= 3 && memcmp(bytes, "\xEF\xBB\xBF", 3) == 0) position = 3;  // a UTF-8 byte order mark
    int inside = 0;         // in a section of that name
    int inside_first = 0;   // in the first of them, where a new key goes
    while (position < size) {
        line_span line = line_at(bytes, size, position);
        position = line.next;
        size_t a = line.start, b = line.end;
        while (a < b && is_blank(bytes[a])) a++;
        while (b > a && is_blank(bytes[b - 1])) b--;
        if (a < b && bytes[a] == '[') {
            size_t name_start = a + 1, name_end = b;
            const char* close = (const char*)memchr(bytes + name_start, ']', b - name_start);
            // Without a "]" the name runs to the end of the line, so "[velloq" still opens velloq;
            // text after a "]" is ignored.
            if (close) name_end = (size_t)(close - bytes);
            while (name_start < name_end && is_blank(bytes[name_start])) name_start++;
            while (name_end > name_start && is_blank(bytes[name_end - 1])) name_end--;
            inside = same_name(bytes + name_start, name_end - name_start, section);
            inside_first = inside && !place->section_found;
            if (inside_first) {
                place->section_found = 1;
                place->section_end = line.next;
                place->section_end_has_break = line.has_break;
            }
            continue;
        }
        // Blank lines do not move section_end, so a new key lands right after the section's last
        // non-blank line and the empty lines before the next section stay below it.
        if (!inside || a == b) continue;
        if (inside_first) {
            place->section_end = line.next;
            place->section_end_has_break = line.has_break;
        }
        // This test comes after section_end has moved, so a new key also goes below the section's
        // trailing comments. Once the key is found the loop goes on, but later duplicates are
        // ignored.
        if (bytes[a] == ';' || place->key_found) continue;
        const char* equals = (const char*)memchr(bytes + a, '=', b - a);
        size_t key_end = equals ? (size_t)(equals - bytes) : b;
        while (key_end > a && is_blank(bytes[key_end - 1])) key_end--;
        if (!same_name(bytes + a, key_end - a, key)) continue;
        place->key_found = 1;
        if (equals) {
            size_t v = (size_t)(equals - bytes) + 1;
            while (v < b && is_blank(bytes[v])) v++;
            place->key_has_equals = 1;
            place->value_start = v;
            place->value_end = b;
        } else {
            // A bare key gets an empty value range right after its name, where the writer inserts
            // "=" and the value: "play_all" becomes "play_all=1".
            place->value_start = place->value_end = key_end;
        }
    }
}

// The fallback is only for an empty value, quoted or not. Other text without leading digits gives
// 0, and digits count up to the first other character: "12x" gives 12.
int ini_value_to_int(const char* value, size_t length, int fallback)
{
    if (length >= 2 && (value[0] == '"' || value[0] == '\'') && value[length - 1] == value[0]) {
        value++;
        length -= 2;
    }
    if (length == 0) return fallback;
    size_t i = 0;
    while (i < length && (is_blank(value[i]) || value[i] == '\r' || value[i] == '\n')) i++;
    int negative = 0;
    if (i < length && (value[i] == '+' || value[i] == '-')) negative = value[i++] == '-';
    // Unsigned arithmetic lets long numbers wrap modulo 2^32 instead of overflowing a signed int:
    // 4294967297 gives 1. A minus sign is applied the same way, as 0 - result.
    uint32_t result = 0;
    for (; i < length && value[i] >= '0' && value[i] <= '9'; i++) result = result * 10u + (uint32_t)(value[i] - '0');
    if (negative) result = 0u - result;
    return (int)(int32_t)result;
}

// The line break the file already uses ("\r\n" when it has none).
static const char* line_break_of(const char* bytes, size_t size)
{
    if (!bytes || size == 0) return "\r\n";
    // The first "\n" decides for the whole file, even when its line breaks are mixed.
    const char* found = (const char*)memchr(bytes, '\n', size);
    if (found && found > bytes && found[-1] == '\r') return "\r\n";
    if (found) return "\n";
    return "\r\n";
}

// What ends a last line that lacks its "\n": the file's line break, or only "\n" after a "\r"
// that the reader already takes as the line's end (a whole break there would make that "\r"
// part of the line, and "[velloq\r" would name another section).
static const char* break_ending(const char* bytes, size_t end, const char* line_break)
{
    return end > 0 && bytes[end - 1] == '\r' ? "\n" : line_break;
}

static int has_line_break(const char* text) { return strchr(text, '\r') != nullptr || strchr(text, '\n') != nullptr; }

// Refuses empty names and names ini_locate could not read back: it trims outer blanks, ends a
// section name at the first "]" and a key at the first "=", and takes a line starting with "[" or
// ";" for a header or a comment.
static int name_is_writable(const char* name, int is_section)
{
    size_t length = strlen(name);
    if (length == 0 || has_line_break(name) || is_blank(name[0]) || is_blank(name[length - 1])) return 0;
    if (is_section) return strchr(name, ']') == nullptr;
    return strchr(name, '=') == nullptr && name[0] != '[' && name[0] != ';';
}

static void add_piece(ini_edit* edit, const char* bytes, size_t size)
{
    if (edit->count == ini_edit_most_pieces) return;  // never: the longest edit takes all ten
    edit->pieces[edit->count] = bytes;
    edit->sizes[edit->count] = size;
    edit->count++;
    edit->total += size;
}

// Copies no text: the pieces point into bytes, section, key, value and string literals, so the
// caller's buffers must outlive the edit. Null arguments or unwritable names give false and an
// empty edit, but null bytes count as an empty file.
bool ini_edit_set(const char* bytes, size_t size, const char* section, const char* key, const char* value,
                 ini_edit* edit)
{
    memset(edit, 0, sizeof *edit);
    if (!section || !key || !value || !name_is_writable(section, 1) || !name_is_writable(key, 0) ||
        has_line_break(value))
        return false;
    if (!bytes) size = 0;
    const char* old = bytes ? bytes : "";
    ini_key_place place;
    ini_locate(old, size, section, key, &place);
    const char* line_break = line_break_of(old, size);
    size_t break_size = strlen(line_break);
    if (place.key_found) {
        // Only the value range is replaced. For "[velloq]\nx=1\n" and the value 7, value_start is
        // 11 and value_end 12, so the pieces are the first 11 bytes, "7" and the final "\n".
        add_piece(edit, old, place.value_start);
        if (!place.key_has_equals) add_piece(edit, "=", 1);
        add_piece(edit, value, strlen(value));
        add_piece(edit, old + place.value_end, size - place.value_end);
    } else if (place.section_found) {
        add_piece(edit, old, place.section_end);
        if (!place.section_end_has_break) {
            const char* ending = break_ending(old, place.section_end, line_break);
            add_piece(edit, ending, strlen(ending));
        }
        add_piece(edit, key, strlen(key));
        add_piece(edit, "=", 1);
        add_piece(edit, value, strlen(value));
        add_piece(edit, line_break, break_size);
        add_piece(edit, old + place.section_end, size - place.section_end);
    } else {
        add_piece(edit, old, size);
        if (size > 0 && old[size - 1] != '\n') {
            const char* ending = break_ending(old, size, line_break);
            add_piece(edit, ending, strlen(ending));
        }
        add_piece(edit, "[", 1);
        add_piece(edit, section, strlen(section));
        add_piece(edit, "]", 1);
        add_piece(edit, line_break, break_size);
        add_piece(edit, key, strlen(key));
        add_piece(edit, "=", 1);
        add_piece(edit, value, strlen(value));
        add_piece(edit, line_break, break_size);
    }
    return true;
}

// Keys are applied in order, so a section added for the first is found by the second, and a
// repeated key keeps its last value. On success the caller frees *text, which is null with size 0
// when the result is empty. One refused key or failed allocation drops the whole result, leaving
// null and 0.
bool ini_text_with_values(const char* bytes, size_t size, const char* section, const ini_value* values, int count,
                         char** text, size_t* text_size)
{
    if (!text || !text_size) return false;
    *text = nullptr;
    *text_size = 0;
    if (!values || count < 0) return false;
    const char* now = bytes;
    size_t now_size = bytes ? size : 0;
    char* made = nullptr;  // the text after the keys so far, once one is set
    for (int i = 0; i < count; i++) {
        ini_edit edit;
        if (!ini_edit_set(now, now_size, section, values[i].key, values[i].value, &edit)) {
            free(made);
            return false;
        }
        char* next = (char*)malloc(edit.total ? edit.total : 1);
        if (!next) {
            free(made);
            return false;
        }
        size_t at = 0;
        for (int p = 0; p < edit.count; p++) {
            memcpy(next + at, edit.pieces[p], edit.sizes[p]);
            at += edit.sizes[p];
        }
        free(made);  // the pieces pointed into it; they are copied now
        made = next;
        // The next key must be located in the new buffer, since the old one may just have been
        // freed.
        now = made;
        now_size = at;
    }
    if (!made && now_size > 0) {  // no key at all: the text is the old one
        made = (char*)malloc(now_size);
        if (!made) return false;
        memcpy(made, now, now_size);
    }
    if (now_size == 0) {
        free(made);
        made = nullptr;
    }
    *text = made;
    *text_size = now_size;
    return true;
}
