// Finding a key of a section in the bytes of an INI file, the way the Windows profile
// functions read one: "[section]" lines, "key=value" lines, ';' comment lines, names
// compared without regard to the case of A to Z, blanks around names and values ignored.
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

// The line break the file already uses ("\r\n" when it has none).
const char* ini_line_break(const char* bytes, size_t size);
