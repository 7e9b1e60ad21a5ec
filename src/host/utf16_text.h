// UTF-16 text as the player speaks it: lengths, copies, comparison and bounded formatting
// that works the same where wchar_t is not 16 bits wide.
#pragma once
#include <stdint.h>

int32_t u16_length(const char16_t* text);
// Copies at most capacity - 1 units and always terminates; returns the units copied.
int32_t u16_copy(char16_t* destination, int32_t capacity, const char16_t* source);
// 1 when equal, comparing the letters A to Z without regard to case (nothing else folds).
int u16_equal_ignoring_ascii_case(const char16_t* a, const char16_t* b);
// Widens 8-bit text byte for byte (0x80..0xFF become U+0080..U+00FF), at most max_chars
// characters and capacity - 1 units; always terminates.
void u16_widen(char16_t* destination, int32_t capacity, const char* source, int32_t max_chars);
// Bounded formatting with %s (UTF-16 text), %d, %02d and %%; the text is cut to capacity - 1
// units and destination[capacity - 1] is set to 0. Returns the units written.
int32_t u16_format(char16_t* destination, int32_t capacity, const char16_t* format, ...);
