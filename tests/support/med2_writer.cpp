// MED 1.12 ("MED\x02"): 31 named instruments whose samples live in external files, 4 tracks,
// blocks of 64 rows with ProTracker-style events (Amiga period, instrument and command).
#include "support/byte_buffer.h"
#include "support/med_song_plan.h"
#include "support/med_writer_internal.h"

namespace {

const int block_rows = med_classic_block_rows;
const int name_size = 40;

// Amiga periods of C-1..B-3 (ProTracker octaves 1..3, finetune 0).
const uint16_t periods[36] = {
    856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453,
    428, 404, 381, 360, 340, 320, 302, 285, 269, 254, 240, 226,
    214, 202, 190, 180, 170, 160, 151, 143, 135, 127, 120, 113,
};

uint16_t note_period(uint8_t note)
{
    if (note == 0) return 0;
    return periods[(note - 1) % 36];
}

}  // namespace

std::vector<uint8_t> write_med2_module(const med_module_design& design)
{
    const med_song_plan plan = plan_med_songs(med_design_in_whole_blocks(design), 4, block_rows);
    std::vector<med_instrument> instruments = med_design_instruments(design);
    if (instruments.size() > 31) instruments.resize(31);

    std::vector<uint8_t> out;
    append_bytes(out, "MED\x02", 4);
    // Slot 0 of each instrument table stands for the absent instrument 0.
    append_zeros(out, name_size);
    for (size_t i = 0; i < 31; i++) append_fixed_text(out, i < instruments.size() ? instruments[i].name : "", name_size);
    append_u8(out, 0);
    for (size_t i = 0; i < 31; i++) append_u8(out, (uint8_t)(i < instruments.size() ? instruments[i].volume : 0));
    append_be16(out, 0);
    for (size_t i = 0; i < 31; i++) append_be16(out, 0);  // loops start at the sample start
    append_be16(out, 0);
    for (size_t i = 0; i < 31; i++) {
        bool looped = i < instruments.size() && instruments[i].looped;
        append_be16(out, (uint16_t)(looped ? med_instrument_sample(instruments[i]).size() : 0));
    }
    append_be16(out, (uint16_t)plan.blocks.size());
    for (size_t i = 0; i < 100; i++) append_u8(out, (uint8_t)(i < plan.orders.size() ? plan.orders[i] : 0));
    append_be16(out, (uint16_t)(plan.orders.size() < 100 ? plan.orders.size() : 100));
    append_be16(out, 32);  // tempo, as MED 1.12 saved its default
    append_be16(out, 0);   // flags
    append_be16(out, 6);   // sliding
    append_be32(out, 0);   // jumping mask
    append_zeros(out, 16); // colours
    for (const med_block& block : plan.blocks) {
        append_be32(out, 0);
        for (const med_cell& cell : block.cells) {
            append_be16(out, note_period(cell.note));
            append_u8(out, (uint8_t)(((cell.instrument & 0x0F) << 4) | (cell.command & 0x0F)));
            append_u8(out, cell.param);
        }
    }
    return out;
}
