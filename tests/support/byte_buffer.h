// Big-endian building blocks for the module writers: appending to and patching a byte vector.
#pragma once
#include <stddef.h>
#include <stdint.h>
#include <string>
#include <vector>

void append_u8(std::vector<uint8_t>& out, uint8_t value);
void append_be16(std::vector<uint8_t>& out, uint16_t value);
void append_be32(std::vector<uint8_t>& out, uint32_t value);
void append_zeros(std::vector<uint8_t>& out, size_t count);
void append_bytes(std::vector<uint8_t>& out, const void* bytes, size_t count);
// The text's bytes, cut or padded with zeros to exactly width bytes.
void append_fixed_text(std::vector<uint8_t>& out, const std::string& text, size_t width);
// Pads with zeros up to the next even length (Amiga structures are word aligned).
void align_even(std::vector<uint8_t>& out);

// Writes into bytes already there; the vector grows when the position lies beyond its end.
void put_be16(std::vector<uint8_t>& out, size_t offset, uint16_t value);
void put_be32(std::vector<uint8_t>& out, size_t offset, uint32_t value);
uint32_t get_be32(const std::vector<uint8_t>& bytes, size_t offset);  // 0 beyond the end
uint16_t get_be16(const std::vector<uint8_t>& bytes, size_t offset);  // 0 beyond the end
