// UTF-16 text as the plug-in speaks it, and its way to the console (UTF-8).
#pragma once
#include <stdint.h>
#include <stdio.h>

int text16_length(const char16_t* text);
// Copies at most capacity - 1 units and always terminates.
void text16_copy(char16_t* destination, int capacity, const char16_t* source);
// Appends, cutting at capacity - 1 units.
void text16_append(char16_t* destination, int capacity, const char16_t* source);
int text16_equal(const char16_t* a, const char16_t* b);
// Last unit after the last '/' or '\\'.
const char16_t* text16_file_part(const char16_t* path);
// Decimal value of the whole text; 0 when it is not a number (ok tells).
long long text16_to_integer(const char16_t* text, int* ok);

// Invalid sequences become U+FFFD; output always terminated and cut to capacity.
void utf8_to_text16(const char* text, char16_t* out, int capacity);
void text16_to_utf8(const char16_t* text, char* out, int capacity);
// Prints UTF-16 text as UTF-8 (at most 8192 units).
void print16(FILE* stream, const char16_t* text);
