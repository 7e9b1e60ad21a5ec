// MED 2.00 ("MED\x03"): like MED 1.12 but with the samples inside the file, tables that store
// only the instruments that are set (a 32-bit mask in front), and blocks packed into nibbles.
// libxmp drops the position jump in this format, so its songs run into one.
#include "support/byte_buffer.h"
#include "support/med_song_plan.h"
#include "support/med_writer_internal.h"

namespace {

const uint32_t mask_bit_0 = 0x80000000u;  // masks list instrument 0 (or row 0) in the top bit
const uint8_t flag_samples_attached = 0x08; // a module file, not a song that names sample files

struct nibble_writer {
    std::vector<uint8_t> bytes;
    size_t count = 0;
};

void put_nibble(nibble_writer& w, unsigned value)
{
    if (w.count % 2 == 0) w.bytes.push_back((uint8_t)((value & 15) << 4));
    else w.bytes.back() |= (uint8_t)(value & 15);
    w.count++;
}

void put_nibbles(nibble_writer& w, unsigned value, int nibbles)
{
    for (int i = nibbles - 1; i >= 0; i--) put_nibble(w, value >> (4 * i));
}

// A block: 32-bit masks of the rows that carry notes and commands (rows 0-31, 32-63), and per
// such row a nibble of the tracks that do, followed by their nibbles.
void write_packed_block(std::vector<uint8_t>& out, const med_block& block)
{
    uint32_t line_mask[2] = {0, 0}, fx_mask[2] = {0, 0};
    nibble_writer w;
    for (int row = 0; row < med_classic_block_rows; row++) {
        const med_cell* cells = &block.cells[(size_t)row * 4];
        unsigned notes = 0, commands = 0;
        for (int t = 0; t < 4; t++) {
            if (cells[t].note || cells[t].instrument) notes |= 8u >> t;
            if (cells[t].command || cells[t].param) commands |= 8u >> t;
        }
        uint32_t row_bit = mask_bit_0 >> (row % 32);
        if (notes) {
            line_mask[row / 32] |= row_bit;
            put_nibble(w, notes);
            for (int t = 0; t < 4; t++)
                if (notes & (8u >> t)) {
                    put_nibbles(w, cells[t].note, 2);
                    put_nibble(w, cells[t].instrument);
                }
        }
        if (commands) {
            fx_mask[row / 32] |= row_bit;
            put_nibble(w, commands);
            for (int t = 0; t < 4; t++)
                if (commands & (8u >> t)) {
                    put_nibble(w, cells[t].command);
                    put_nibbles(w, cells[t].param, 2);
                }
        }
    }
    append_u8(out, 4);  // tracks
    append_u8(out, 0);  // every mask is stored
    append_be16(out, (uint16_t)w.bytes.size());
    append_be32(out, line_mask[0]);
    append_be32(out, line_mask[1]);
    append_be32(out, fx_mask[0]);
    append_be32(out, fx_mask[1]);
    append_bytes(out, w.bytes.data(), w.bytes.size());
}

}  // namespace

std::vector<uint8_t> write_med3_module(const med_module_design& design)
{
    const med_song_plan plan = plan_med_songs(med_design_in_whole_blocks(design), 4, med_classic_block_rows);
    std::vector<med_instrument> instruments = med_design_instruments(design);
    if (instruments.size() > 15) instruments.resize(15);
    // Slot 0 stays empty: instrument k is slot k.
    uint32_t set_mask = 0;
    for (size_t i = 0; i < instruments.size(); i++) set_mask |= mask_bit_0 >> (i + 1);

    std::vector<uint8_t> out;
    append_bytes(out, "MED\x03", 4);
    for (size_t slot = 0; slot < 32; slot++) {
        if (slot >= 1 && slot <= instruments.size()) {
            std::string name = instruments[slot - 1].name.substr(0, 39);
            append_bytes(out, name.data(), name.size());
        }
        append_u8(out, 0);
    }
    append_be32(out, set_mask);
    for (const med_instrument& instrument : instruments) append_u8(out, (uint8_t)instrument.volume);
    append_be32(out, set_mask);
    for (size_t i = 0; i < instruments.size(); i++) append_be16(out, 0);  // loop start
    append_be32(out, set_mask);
    for (const med_instrument& instrument : instruments)
        append_be16(out, (uint16_t)(instrument.looped ? med_instrument_sample(instrument).size() : 0));
    append_be16(out, (uint16_t)plan.blocks.size());
    append_be16(out, (uint16_t)plan.orders.size());
    for (int order : plan.orders) append_u8(out, (uint8_t)order);
    append_be16(out, 33);  // tempo 33: 125 BPM, 6 ticks a row
    append_u8(out, 0);     // transpose
    append_u8(out, design.external_samples ? 0 : flag_samples_attached);
    append_be16(out, 6);   // sliding
    append_be32(out, 0);   // jumping mask
    append_zeros(out, 16); // colours
    append_be32(out, 0);   // MIDI channels: none
    append_be32(out, 0);   // MIDI presets: none
    for (const med_block& block : plan.blocks) write_packed_block(out, block);
    append_be32(out, set_mask);
    if (design.external_samples) return out;  // libxmp reads each set instrument from its file
    for (const med_instrument& instrument : instruments) {
        std::vector<uint8_t> data = med_instrument_sample(instrument);
        append_be32(out, (uint32_t)data.size());
        append_be16(out, 0);  // sampled
        append_bytes(out, data.data(), data.size());
    }
    return out;
}
