/*
 * Converts zero-terminated texts between UTF-16 and UTF-8, strictly one way and leniently the
 * other. Towards UTF-8 an unpaired surrogate fails the whole conversion, and the caller frees the
 * result. Towards UTF-16 a broken sequence is replaced and decoding goes on, into a buffer the
 * caller owns.
 */
#include "platform/linux/utf8_text.h"

#include <stdint.h>
#include <stdlib.h>

char* utf16_to_utf8(const char16_t* text)
{
    if (!text) return nullptr;
    size_t units = 0;
    while (text[units]) units++;
    // Three bytes a unit is enough: a single unit needs at most three, and a surrogate pair takes
    // four where six are reserved.
    char* out = (char*)malloc(units * 3 + 1);
    if (!out) return nullptr;
    size_t n = 0;
    for (size_t i = 0; i < units; i++) {
        uint32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF) {
            if (i + 1 >= units || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF) {
                free(out);
                return nullptr;
            }
            // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600, written below as F0 9F 98 80.
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            i++;
        } else if (c >= 0xDC00 && c <= 0xDFFF) {
            free(out);
            return nullptr;
        }
        if (c < 0x80) {
            out[n++] = (char)c;
        } else if (c < 0x800) {
            out[n++] = (char)(0xC0 | (c >> 6));
            out[n++] = (char)(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out[n++] = (char)(0xE0 | (c >> 12));
            out[n++] = (char)(0x80 | ((c >> 6) & 0x3F));
            out[n++] = (char)(0x80 | (c & 0x3F));
        } else {
            out[n++] = (char)(0xF0 | (c >> 18));
            out[n++] = (char)(0x80 | ((c >> 12) & 0x3F));
            out[n++] = (char)(0x80 | ((c >> 6) & 0x3F));
            out[n++] = (char)(0x80 | (c & 0x3F));
        }
    }
    out[n] = 0;
    return out;
}

int utf8_to_utf16(const char* text, char16_t* buffer, int capacity)
{
    int needed = 0;
    const unsigned char* p = (const unsigned char*)text;
    char16_t scratch[2];
    while (*p) {
        uint32_t c = 0xFFFD;
        int extra = 0;
        if (*p < 0x80) c = *p, extra = 0;
        else if ((*p & 0xE0) == 0xC0) c = *p & 0x1F, extra = 1;
        else if ((*p & 0xF0) == 0xE0) c = *p & 0x0F, extra = 2;
        else if ((*p & 0xF8) == 0xF0) c = *p & 0x07, extra = 3;
        else extra = -1;
        p++;
        if (extra < 0) {
            c = 0xFFFD;
        } else {
            for (int k = 0; k < extra; k++, p++) {
                // The offending byte is not consumed, so it is decoded afresh: E2 82 41 gives
                // U+FFFD and then "A". The terminator also stops here, so a cut sequence never
                // reads past the end.
                if ((*p & 0xC0) != 0x80) { c = 0xFFFD; break; }
                c = (c << 6) | (*p & 0x3F);
            }
        }
        int units = c >= 0x10000 ? 2 : 1;
        if (units == 2) {
            scratch[0] = (char16_t)(0xD800 + ((c - 0x10000) >> 10));
            scratch[1] = (char16_t)(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            scratch[0] = (char16_t)c;
        }
        for (int k = 0; k < units; k++) {
            // Counting goes on after the buffer is full, with the last unit kept for the
            // terminator.
            if (buffer && needed < capacity - 1) buffer[needed] = scratch[k];
            needed++;
        }
    }
    // "abc" with capacity 4 returns 3; with capacity 3 it returns 4 and leaves the buffer
    // unterminated. A result below capacity therefore means success.
    if (needed + 1 > capacity) return needed + 1;
    if (buffer) buffer[needed] = 0;
    return needed;
}

