// UTF-16 <-> UTF-8 for the Linux platform layer: file names and INI texts are UTF-8 there.
#pragma once

// A malloc'd UTF-8 copy of a zero-terminated UTF-16 text; null when the text holds an
// unpaired surrogate (so it never names some other file) or memory runs out.
char* utf16_to_utf8(const char16_t* text);
// Decodes UTF-8 the way GetCurrentDirectoryW reports: the length when it fits (terminated),
// else the capacity needed. Invalid bytes become U+FFFD.
int utf8_to_utf16(const char* text, char16_t* buffer, int capacity);
