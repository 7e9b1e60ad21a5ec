/*
 * Measures, copies, widens, compares and formats zero-terminated UTF-16 text with 32-bit counts.
 * The writers take the buffer's capacity in units, reserve one for the terminator and cut the
 * rest, so a shortened result still ends properly. Formatting passes its units through one bounded
 * writer, which drops them once the buffer is full.
 */
#include "host/utf16_text.h"

#include <stdarg.h>
#include <stdio.h>

int32_t u16_length(const char16_t* text)
{
    if (!text) return 0;
    int32_t n = 0;
    while (text[n]) n++;
    return n;
}

int32_t u16_copy(char16_t* destination, int32_t capacity, const char16_t* source)
{
    if (!destination || capacity < 1) return 0;
    int32_t n = 0;
    if (source)
        while (n < capacity - 1 && source[n]) {
            destination[n] = source[n];
            n++;
        }
    // Also reached for a null source, which gives an empty text.
    destination[n] = 0;
    return n;
}

static char16_t fold_ascii(char16_t c)
{
    return (c >= u'a' && c <= u'z') ? (char16_t)(c - u'a' + u'A') : c;
}

int u16_equal_ignoring_ascii_case(const char16_t* a, const char16_t* b)
{
    // Null matches nothing, not even another null.
    if (!a || !b) return 0;
    for (;; a++, b++) {
        if (fold_ascii(*a) != fold_ascii(*b)) return 0;
        if (!*a) return 1;
    }
}

void u16_widen(char16_t* destination, int32_t capacity, const char* source, int32_t max_chars)
{
    if (!destination || capacity < 1) return;
    int32_t n = 0;
    if (source)
        while (n < capacity - 1 && n < max_chars && source[n]) {
            // The unsigned step keeps 0x80 to 0xFF as U+0080 to U+00FF where char is signed.
            destination[n] = (char16_t)(unsigned char)source[n];
            n++;
        }
    destination[n] = 0;
}

namespace {
struct bounded_out {
    char16_t* buffer;
    int32_t capacity;
    int32_t used;
};

void put_unit(bounded_out* out, char16_t c)
{
    if (out->used < out->capacity - 1) out->buffer[out->used++] = c;
}
}  // namespace

int32_t u16_format(char16_t* destination, int32_t capacity, const char16_t* format, ...)
{
    if (!destination || capacity < 1) return 0;
    bounded_out out = {destination, capacity, 0};
    va_list args;
    va_start(args, format);
    for (const char16_t* f = format ? format : u""; *f; f++) {
        if (*f != u'%') {
            put_unit(&out, *f);
            continue;
        }
        f++;
        if (*f == u'%') {
            put_unit(&out, u'%');
        } else if (*f == u's') {
            const char16_t* s = va_arg(args, const char16_t*);
            for (; s && *s; s++) put_unit(&out, *s);
        } else if (*f == u'd' || (f[0] == u'0' && f[1] == u'2' && f[2] == u'd')) {
            int width = (*f == u'0') ? 2 : 0;
            // Moves f to the 'd' of "%02d", which the loop's step then passes; 5 comes out as
            // "05".
            if (width) f += 2;
            char digits[16];
            snprintf(digits, sizeof digits, width ? "%02d" : "%d", va_arg(args, int));
            for (const char* d = digits; *d; d++) put_unit(&out, (char16_t)*d);
        } else {
            break;  // unknown conversion: stop rather than misread the arguments
        }
    }
    va_end(args);
    destination[out.used] = 0;
    // used is at most capacity - 1, so the text has already ended; this writes the buffer's last
    // unit as well, so capacity must not exceed its real size.
    destination[capacity - 1] = 0;
    return out.used;
}
