/*
 * Measures, copies, compares and formats zero-terminated UTF-16 text, and converts it strictly to
 * and from UTF-8. The writers take a buffer with its full capacity, keep one unit for the
 * terminator and cut what does not fit. Formatting goes unit by unit through a small bounded
 * writer. The two converters walk on after the buffer is full, so one call can both fill a buffer
 * and report the size needed; the allocating copy relies on this by measuring first and writing
 * second.
 */
#include "base/text16.h"

#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>

int text16_length(const char16_t* text)
{
    int n = 0;
    if (text)
        while (text[n]) n++;
    return n;
}

int text16_copy(char16_t* destination, int capacity, const char16_t* source)
{
    if (!destination || capacity < 1) return 0;
    int n = 0;
    if (source)
        for (; n < capacity - 1 && source[n]; n++) destination[n] = source[n];
    destination[n] = 0;
    return n;
}

void text16_append(char16_t* destination, int capacity, const char16_t* source)
{
    if (!destination || capacity < 1) return;
    int start = text16_length(destination);
    // A terminator found at or beyond capacity leaves no room to append, and the size passed on
    // below must be at least 1.
    if (start >= capacity) return;
    text16_copy(destination + start, capacity - start, source);
}

bool text16_equal(const char16_t* a, const char16_t* b)
{
    if (!a || !b) return a == b;
    while (*a && *a == *b) a++, b++;
    return *a == *b;
}

static char16_t fold_ascii(char16_t c) { return (c >= u'a' && c <= u'z') ? (char16_t)(c - u'a' + u'A') : c; }

bool text16_equal_ignoring_ascii_case(const char16_t* a, const char16_t* b)
{
    // Unlike text16_equal, two nulls do not match.
    if (!a || !b) return false;
    for (;; a++, b++) {
        if (fold_ascii(*a) != fold_ascii(*b)) return false;
        if (!*a) return true;
    }
}

// The result points into path and lives as long as it does; a path that ends in a separator gives
// an empty text.
const char16_t* text16_file_part(const char16_t* path)
{
    if (!path) return u"";
    const char16_t* part = path;
    for (const char16_t* p = path; *p; p++)
        if (*p == u'/' || *p == u'\\') part = p + 1;
    return part;
}

bool text16_to_integer(const char16_t* text, long long* value)
{
    bool valid = false;
    long long read = 0;
    bool negative = false;
    const char16_t* p = text ? text : u"";
    if (*p == u'-') negative = true, p++;
    for (; *p >= u'0' && *p <= u'9'; p++) {
        valid = true;
        // The test keeps the value below 10^13, far from overflow: once it has 13 significant
        // digits, further ones are checked but not added.
        if (read < 1000000000000LL) read = read * 10 + (*p - u'0');
    }
    // Refuses "12a", an empty text and a lone "-", leaving *value untouched.
    if (*p || !valid) return false;
    if (value) *value = negative ? -read : read;
    return true;
}

void text16_widen(char16_t* destination, int capacity, const char* source, int max_chars)
{
    if (!destination || capacity < 1) return;
    int n = 0;
    if (source)
        while (n < capacity - 1 && n < max_chars && source[n]) {
            // Through unsigned char first: where char is signed, 0xE9 would otherwise widen to
            // 0xFFE9 rather than 0x00E9.
            destination[n] = (char16_t)(unsigned char)source[n];
            n++;
        }
    destination[n] = 0;
}

namespace {
struct bounded_out {
    char16_t* buffer;
    int capacity;
    int used;
};

void put_unit(bounded_out* out, char16_t c)
{
    // One place is kept for the terminator; units beyond it are dropped, so used never passes
    // capacity - 1.
    if (out->used < out->capacity - 1) out->buffer[out->used++] = c;
}
}  // namespace

int text16_format(char16_t* destination, int capacity, const char16_t* format, ...)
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
        // After a final '%' this reaches the terminator, and the last branch leaves the loop
        // before it can step past the end.
        f++;
        if (*f == u'%') {
            put_unit(&out, u'%');
        } else if (*f == u's') {
            const char16_t* s = va_arg(args, const char16_t*);
            for (; s && *s; s++) put_unit(&out, *s);
        } else if (*f == u'd' || (f[0] == u'0' && f[1] == u'2' && f[2] == u'd')) {
            int width = (*f == u'0') ? 2 : 0;
            // Leaves f on the 'd', which the loop's own step then passes.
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
    return out.used;
}

// One code point from UTF-8 at p: its length in bytes, or 0 when the bytes there are not the
// shortest form of a scalar value (RFC 3629: no overlong forms, surrogates or values past U+10FFFF).
static int decode_utf8(const unsigned char* p, uint32_t* point)
{
    unsigned char lead = p[0];
    if (lead < 0x80) {
        *point = lead;
        return 1;
    }
    int extra;
    uint32_t c, least;
    if (lead >= 0xC2 && lead <= 0xDF) extra = 1, c = lead & 0x1F, least = 0x80;
    else if (lead >= 0xE0 && lead <= 0xEF) extra = 2, c = lead & 0x0F, least = 0x800;
    else if (lead >= 0xF0 && lead <= 0xF4) extra = 3, c = lead & 0x07, least = 0x10000;
    else return 0;  // a continuation byte, C0/C1 (always overlong) or F5..FF
    // Each following byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
    for (int k = 1; k <= extra; k++) {
        if ((p[k] & 0xC0) != 0x80) return 0;  // also stops at the terminator
        c = (c << 6) | (p[k] & 0x3F);
    }
    // least catches overlong forms that the lead byte does not show, such as E0 80 80, which
    // decodes to 0.
    if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
    *point = c;
    return extra + 1;
}

int utf8_to_text16(const char* text, char16_t* out, int capacity)
{
    if (out && capacity > 0) out[0] = 0;
    const unsigned char* p = (const unsigned char*)(text ? text : "");
    int needed = 0, written = 0, room = out && capacity > 0 ? capacity - 1 : 0;
    int cut = 0;
    while (*p) {
        uint32_t c;
        int length = decode_utf8(p, &c);
        if (length == 0) {
            // Discards the valid start already written, so the caller never gets part of a refused
            // text.
            if (out && capacity > 0) out[0] = 0;
            return text_not_valid;
        }
        p += length;
        int units = c >= 0x10000 ? 2 : 1;
        // Once cut is set nothing more is written, not even a shorter character that would fit, so
        // out holds an unbroken start of the text.
        if (!cut && written + units <= room) {
            if (units == 2) {
                // U+1F600 leaves 0xF600 after the subtraction: the upper bits give D83D, the low
                // ten give DE00.
                out[written++] = (char16_t)(0xD800 + ((c - 0x10000) >> 10));
                out[written++] = (char16_t)(0xDC00 + ((c - 0x10000) & 0x3FF));
            } else {
                out[written++] = (char16_t)c;
            }
        } else {
            cut = 1;  // a pair is never split
        }
        needed += units;
    }
    if (out && capacity > 0) out[written] = 0;
    return needed;
}

int text16_to_utf8(const char16_t* text, char* out, int capacity)
{
    if (out && capacity > 0) out[0] = 0;
    const char16_t* p = text ? text : u"";
    int needed = 0, written = 0, room = out && capacity > 0 ? capacity - 1 : 0;
    int cut = 0;
    for (; *p; p++) {
        uint32_t c = *p;
        if (c >= 0xD800 && c <= 0xDBFF && p[1] >= 0xDC00 && p[1] <= 0xDFFF) {
            // Joins D83D DE00 into U+1F600; the step after it skips the second half, which would
            // otherwise be refused as unpaired.
            c = 0x10000 + ((c - 0xD800) << 10) + (p[1] - 0xDC00);
            p++;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            if (out && capacity > 0) out[0] = 0;
            return text_not_valid;
        }
        char bytes[4];
        int count;
        if (c < 0x80) {
            bytes[0] = (char)c, count = 1;
        } else if (c < 0x800) {
            bytes[0] = (char)(0xC0 | (c >> 6)), bytes[1] = (char)(0x80 | (c & 0x3F)), count = 2;
        } else if (c < 0x10000) {
            bytes[0] = (char)(0xE0 | (c >> 12)), bytes[1] = (char)(0x80 | ((c >> 6) & 0x3F));
            bytes[2] = (char)(0x80 | (c & 0x3F)), count = 3;
        } else {
            bytes[0] = (char)(0xF0 | (c >> 18)), bytes[1] = (char)(0x80 | ((c >> 12) & 0x3F));
            bytes[2] = (char)(0x80 | ((c >> 6) & 0x3F)), bytes[3] = (char)(0x80 | (c & 0x3F)), count = 4;
        }
        if (!cut && written + count <= room) {
            for (int k = 0; k < count; k++) out[written++] = bytes[k];
        } else {
            cut = 1;
        }
        needed += count;
    }
    if (out && capacity > 0) out[written] = 0;
    return needed;
}

char* text16_to_utf8_copy(const char16_t* text)
{
    if (!text) return nullptr;
    int needed = text16_to_utf8(text, nullptr, 0);
    if (needed < 0) return nullptr;
    // needed leaves out the terminator, hence one byte more; an empty text still gets a copy of
    // one byte.
    char* copy = (char*)malloc((size_t)needed + 1);
    if (copy) text16_to_utf8(text, copy, needed + 1);
    return copy;
}
