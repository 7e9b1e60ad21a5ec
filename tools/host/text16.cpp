/*
 * Handles zero-terminated UTF-16 text in fixed buffers and converts it to and from UTF-8.
 * Capacities count units including the terminator; text that does not fit is cut and still
 * terminated. A null source counts as empty text, except in text16_equal, where null equals only
 * null.
 */
#include "text16.h"

#include <stdlib.h>

int text16_length(const char16_t* text)
{
    int n = 0;
    if (text)
        while (text[n]) n++;
    return n;
}

void text16_copy(char16_t* destination, int capacity, const char16_t* source)
{
    if (!destination || capacity < 1) return;
    int n = 0;
    if (source)
        for (; n < capacity - 1 && source[n]; n++) destination[n] = source[n];
    destination[n] = 0;
}

// Copies into what is left behind the present text, so the destination must already be terminated.
void text16_append(char16_t* destination, int capacity, const char16_t* source)
{
    if (!destination || capacity < 1) return;
    int start = text16_length(destination);
    if (start >= capacity) return;
    text16_copy(destination + start, capacity - start, source);
}

int text16_equal(const char16_t* a, const char16_t* b)
{
    if (!a || !b) return a == b;
    while (*a && *a == *b) a++, b++;
    return *a == *b;
}

// Returns a pointer into path itself, which lets a caller cut the path there. A path that ends in
// a separator gives an empty part.
const char16_t* text16_file_part(const char16_t* path)
{
    if (!path) return u"";
    const char16_t* part = path;
    for (const char16_t* p = path; *p; p++)
        if (*p == u'/' || *p == u'\\') part = p + 1;
    return part;
}

// Accepts an optional minus and then digits up to the end; an empty text, "-" and "12x" give 0 and
// a cleared ok.
long long text16_to_integer(const char16_t* text, int* ok)
{
    int valid = 0;
    long long value = 0;
    int negative = 0;
    const char16_t* p = text ? text : u"";
    if (*p == u'-') negative = 1, p++;
    for (; *p >= u'0' && *p <= u'9'; p++) {
        valid = 1;
        // Keeps the value far from overflow: of a longer number the first 13 digits count, and the
        // rest are skipped but still valid.
        if (value < 1000000000000LL) value = value * 10 + (*p - u'0');
    }
    if (*p) valid = 0;
    if (ok) *ok = valid;
    return valid ? (negative ? -value : value) : 0;
}

void utf8_to_text16(const char* text, char16_t* out, int capacity)
{
    if (!out || capacity < 1) return;
    int n = 0;
    const unsigned char* p = (const unsigned char*)(text ? text : "");
    while (*p) {
        uint32_t c;
        int extra;
        if (*p < 0x80) c = *p, extra = 0;
        else if ((*p & 0xE0) == 0xC0) c = *p & 0x1F, extra = 1;
        else if ((*p & 0xF0) == 0xE0) c = *p & 0x0F, extra = 2;
        else if ((*p & 0xF8) == 0xF0) c = *p & 0x07, extra = 3;
        else c = 0xFFFD, extra = -1;
        p++;
        for (int k = 0; k < extra; k++, p++) {
            // The unexpected byte is not consumed, so it is decoded next as a character of its
            // own. The terminator fails this test too, which keeps a cut sequence from reading
            // past the end.
            if ((*p & 0xC0) != 0x80) {
                c = 0xFFFD;
                break;
            }
            c = (c << 6) | (*p & 0x3F);
        }
        if (extra < 0) c = 0xFFFD;
        if (c >= 0x10000) {
            // A surrogate pair goes in whole or not at all. 0x1F600 becomes 0xD83D and 0xDE00.
            if (n + 2 > capacity - 1) break;
            out[n++] = (char16_t)(0xD800 + ((c - 0x10000) >> 10));
            out[n++] = (char16_t)(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            if (n + 1 > capacity - 1) break;
            out[n++] = (char16_t)c;
        }
    }
    out[n] = 0;
}

void text16_to_utf8(const char16_t* text, char* out, int capacity)
{
    if (!out || capacity < 1) return;
    int n = 0;
    const char16_t* p = text ? text : u"";
    for (; *p; p++) {
        uint32_t c = *p;
        // Reading p[1] stays inside the text, since p[0] is not the terminator. A surrogate
        // without its partner becomes 0xFFFD below.
        if (c >= 0xD800 && c <= 0xDBFF && p[1] >= 0xDC00 && p[1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (p[1] - 0xDC00);
            p++;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        char bytes[4];
        int count;
        if (c < 0x80) bytes[0] = (char)c, count = 1;
        else if (c < 0x800) bytes[0] = (char)(0xC0 | (c >> 6)), bytes[1] = (char)(0x80 | (c & 0x3F)), count = 2;
        else if (c < 0x10000)
            bytes[0] = (char)(0xE0 | (c >> 12)), bytes[1] = (char)(0x80 | ((c >> 6) & 0x3F)),
            bytes[2] = (char)(0x80 | (c & 0x3F)), count = 3;
        else
            bytes[0] = (char)(0xF0 | (c >> 18)), bytes[1] = (char)(0x80 | ((c >> 12) & 0x3F)),
            bytes[2] = (char)(0x80 | ((c >> 6) & 0x3F)), bytes[3] = (char)(0x80 | (c & 0x3F)), count = 4;
        // Stops before a character that does not fit whole, so the output never ends in a partial
        // sequence.
        if (n + count > capacity - 1) break;
        for (int k = 0; k < count; k++) out[n++] = bytes[k];
    }
    out[n] = 0;
}

void print16(FILE* stream, const char16_t* text)
{
    // One unit needs at most 3 bytes, and a pair 4 for its two, so 8192 units fit; longer text is
    // printed cut off.
    char buffer[3 * 8192 + 1];  // on the stack: the dialog watcher prints from its own thread
    text16_to_utf8(text, buffer, (int)sizeof buffer);
    fputs(buffer, stream);
}
