// UTF-16 text as the player speaks it, and its strict way to and from UTF-8 (the file names
// and texts of Linux, and the console). The ground floor: it includes nothing of the player.
#pragma once
#include <stdint.h>

int text16_length(const char16_t* text);
// Copies at most capacity - 1 units and always terminates; returns the units copied.
int text16_copy(char16_t* destination, int capacity, const char16_t* source);
// Appends, cutting at capacity - 1 units.
void text16_append(char16_t* destination, int capacity, const char16_t* source);
// Whether both hold the same units (two nulls are equal, one null is not).
bool text16_equal(const char16_t* a, const char16_t* b);
// Whether both are equal, comparing the letters A to Z without regard to case (nothing else
// folds).
bool text16_equal_ignoring_ascii_case(const char16_t* a, const char16_t* b);
// The part after the last '/' or '\\'.
const char16_t* text16_file_part(const char16_t* path);
// Whether the whole text is a decimal number (an optional '-', then digits); its value then.
bool text16_to_integer(const char16_t* text, long long* value);
// Widens 8-bit text byte for byte (0x80..0xFF become U+0080..U+00FF), at most max_chars
// characters and capacity - 1 units; always terminates.
void text16_widen(char16_t* destination, int capacity, const char* source, int max_chars);
// Bounded formatting with %s (UTF-16 text), %d, %02d and %%; the text is cut to capacity - 1
// units and always terminated. Returns the units written.
int text16_format(char16_t* destination, int capacity, const char16_t* format, ...);

enum { text_not_valid = -1 };  // what a strict conversion answers for a text it refuses

// Strict conversions: a text that is not valid (an overlong form, a surrogate or a value past
// U+10FFFF in UTF-8, a stray byte, an unpaired surrogate in UTF-16) is refused whole, never
// mended, so that a name never turns into the name of some other file.
//
// UTF-8 to UTF-16: text_not_valid when the text is not valid UTF-8 (out is then empty); else the units
// the whole text needs without the terminator. At most capacity - 1 of them are written, and
// out is always terminated: the text fits when the result is below capacity.
int utf8_to_text16(const char* text, char16_t* out, int capacity);
// UTF-16 to UTF-8, the same way: text_not_valid for an unpaired surrogate, else the bytes needed; a cut
// text ends at a whole character.
int text16_to_utf8(const char16_t* text, char* out, int capacity);
// A malloc'd UTF-8 copy; null when the text is not valid UTF-16 or memory runs out.
char* text16_to_utf8_copy(const char16_t* text);
