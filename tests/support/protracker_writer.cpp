// A four-channel ProTracker "M.K." module with one looped square-wave sample.
#include "support/protracker_writer.h"

#include "support/byte_buffer.h"

namespace {

const int sample_words = 16;  // one 32-byte cycle, looped
const uint16_t period_c2 = 428;

}  // namespace

std::vector<uint8_t> write_protracker_module(const std::string& name, int patterns)
{
    if (patterns < 1) patterns = 1;
    if (patterns > 64) patterns = 64;
    std::vector<uint8_t> out;
    append_fixed_text(out, name, 20);
    for (int s = 0; s < 31; s++) {
        append_fixed_text(out, s == 0 ? "square" : "", 22);
        append_be16(out, (uint16_t)(s == 0 ? sample_words : 0));  // length in words
        append_u8(out, 0);                                         // finetune
        append_u8(out, (uint8_t)(s == 0 ? 64 : 0));                // volume
        append_be16(out, 0);                                       // loop start
        append_be16(out, (uint16_t)(s == 0 ? sample_words : 1));   // loop length (1: none)
    }
    append_u8(out, (uint8_t)patterns);  // song length
    append_u8(out, 127);                // restart byte as ProTracker writes it
    for (int i = 0; i < 128; i++) append_u8(out, (uint8_t)(i < patterns ? i : 0));
    append_bytes(out, "M.K.", 4);
    for (int p = 0; p < patterns; p++)
        for (int row = 0; row < 64; row++)
            for (int track = 0; track < 4; track++) {
                bool note = row == 0 && track == 0;
                // Sample number high nibble (0), period, sample number low nibble, command.
                append_be16(out, note ? period_c2 : 0);
                append_u8(out, note ? 0x10 : 0);
                append_u8(out, 0);
            }
    for (int i = 0; i < sample_words * 2; i++) append_u8(out, (uint8_t)(i < sample_words ? 100 : -100));
    return out;
}
