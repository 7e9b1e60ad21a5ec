/*
 * Builds, patches and reads big-endian data in a byte vector. The 32-bit functions split or join
 * two 16-bit halves, high half first, so the byte order is settled in the 16-bit ones.
 */
#include "support/byte_buffer.h"

void append_u8(std::vector<uint8_t>& out, uint8_t value) { out.push_back(value); }

void append_be16(std::vector<uint8_t>& out, uint16_t value)
{
    out.push_back((uint8_t)(value >> 8));
    out.push_back((uint8_t)value);
}

void append_be32(std::vector<uint8_t>& out, uint32_t value)
{
    append_be16(out, (uint16_t)(value >> 16));
    append_be16(out, (uint16_t)value);
}

void append_zeros(std::vector<uint8_t>& out, size_t count) { out.insert(out.end(), count, 0); }

void append_bytes(std::vector<uint8_t>& out, const void* bytes, size_t count)
{
    const uint8_t* p = (const uint8_t*)bytes;
    out.insert(out.end(), p, p + count);
}

void append_fixed_text(std::vector<uint8_t>& out, const std::string& text, size_t width)
{
    // With width 4, "ABCDEF" becomes ABCD with no closing zero, and "AB" becomes AB and two zeros.
    size_t n = text.size() < width ? text.size() : width;
    append_bytes(out, text.data(), n);
    append_zeros(out, width - n);
}

void align_even(std::vector<uint8_t>& out)
{
    if (out.size() & 1) out.push_back(0);
}

void put_be16(std::vector<uint8_t>& out, size_t offset, uint16_t value)
{
    // A write that straddles the end also grows the vector: size 5 and offset 4 give size 6. A gap
    // before the offset is filled with zeros.
    if (out.size() < offset + 2) out.resize(offset + 2, 0);
    out[offset] = (uint8_t)(value >> 8);
    out[offset + 1] = (uint8_t)value;
}

void put_be32(std::vector<uint8_t>& out, size_t offset, uint32_t value)
{
    put_be16(out, offset, (uint16_t)(value >> 16));
    put_be16(out, offset + 2, (uint16_t)value);
}

uint16_t get_be16(const std::vector<uint8_t>& bytes, size_t offset)
{
    if (offset + 2 > bytes.size()) return 0;
    return (uint16_t)((bytes[offset] << 8) | bytes[offset + 1]);
}

uint32_t get_be32(const std::vector<uint8_t>& bytes, size_t offset)
{
    // Tested for all four bytes at once; otherwise a read two bytes before the end would give a
    // real high half joined to a zero low half.
    if (offset + 4 > bytes.size()) return 0;
    return ((uint32_t)get_be16(bytes, offset) << 16) | get_be16(bytes, offset + 2);
}
