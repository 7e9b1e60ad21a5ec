// The bytes of an INI file, read and edited the way the Windows profile functions treat one:
// "[section]" lines, "key=value" lines, ';' comment lines, names compared without regard to
// the case of A to Z, blanks around names and values ignored, lines ending at "\n". The Linux
// settings file and the host program's copy of the settings both go through here.
#pragma once
#include <stddef.h>

struct ini_key_place {
    int section_found;
    size_t section_end;        // just after the section's last line that is not blank
    int section_end_has_break; // whether that line ends with a line break
    int key_found;
    int key_has_equals;        // "key" alone counts as the key with no value
    size_t value_start;        // the value without the blanks around it
    size_t value_end;
};

// Looks for the first occurrence of key in a section of that name (a name may head several
// sections; they count as one, in file order).
void ini_locate(const char* bytes, size_t size, const char* section, const char* key, ini_key_place* place);

// The integer rule of GetPrivateProfileIntW applied to a value: optional surrounding quotes,
// leading blanks, an optional sign, decimal digits up to the first non-digit, wrapping at
// 32 bits. A value with no digits is 0; an empty value gives the fallback.
int ini_value_to_int(const char* value, size_t length, int fallback);

enum { ini_edit_most_pieces = 10 };

// A file's new content, in order: spans of the old bytes and of the new names and value. The
// pieces point into what ini_edit_set was given, so they live as long as that does.
struct ini_edit {
    const char* pieces[ini_edit_most_pieces];
    size_t sizes[ini_edit_most_pieces];
    int count;
    size_t total;  // the new content's size
};

// The edit that sets key = value in section and keeps every other byte: the first key of that
// name has its value replaced (a key without '=' gets one); a missing key goes after the
// section's last line that is not blank; a missing section goes at the end. New lines take the
// line break the file already uses ("\r\n" in a file that has none). False (nothing planned)
// for a name or value that would read back as something else: an empty name, a line break, blanks
// around a name, ']' in a section name, '=' in a key, or a key that starts like a section or
// a comment.
bool ini_edit_set(const char* bytes, size_t size, const char* section, const char* key, const char* value,
                  ini_edit* edit);

struct ini_value {
    const char* key;
    const char* value;
};

// The whole new content of a file that sets every key of values in section, in order, each
// the way ini_edit_set sets one: the text is made complete before anything is written, so
// that a file takes all the keys or none. *text is malloc'd (null for an empty text) and the
// caller frees it. False (nothing made) when ini_edit_set refuses any one of the keys or memory
// runs out.
bool ini_text_with_values(const char* bytes, size_t size, const char* section, const ini_value* values, int count,
                          char** text, size_t* text_size);
