// MED 2.10 ("MED\x04"), only as far as recognition and loading need it: the instrument names
// (no sample data), the order list and empty 64-row blocks. Such a module loads but is silent.
#include "support/byte_buffer.h"
#include "support/med_song_plan.h"
#include "support/med_writer_internal.h"

namespace {

const uint8_t instrument_without_fields = 0x7F;  // no loop, no MIDI bytes, no volume, no transpose
const uint8_t block_masks_all_empty = 0x55;      // line and command masks of both row halves are 0

}  // namespace

std::vector<uint8_t> write_med4_module(const med_module_design& design)
{
    const med_song_plan plan = plan_med_songs(med_design_in_whole_blocks(design), 4, med_classic_block_rows);
    std::vector<med_instrument> instruments = med_design_instruments(design);
    if (instruments.size() > 8) instruments.resize(8);

    std::vector<uint8_t> out;
    append_bytes(out, "MED\x04", 4);
    if (instruments.empty()) {
        append_u8(out, 0);
    } else {
        append_u8(out, 0x80);  // one mask byte follows: instruments 1..8
        append_u8(out, (uint8_t)(0xFF00u >> instruments.size()));
    }
    for (const med_instrument& instrument : instruments) {
        std::string name = instrument.name.substr(0, 39);
        append_u8(out, instrument_without_fields);
        append_u8(out, (uint8_t)name.size());
        append_bytes(out, name.data(), name.size());
    }
    append_be16(out, (uint16_t)plan.blocks.size());
    append_be16(out, (uint16_t)plan.orders.size());
    for (int order : plan.orders) append_u8(out, (uint8_t)order);
    append_be16(out, 33);  // tempo: 125 BPM
    append_u8(out, 0);     // transpose
    append_u8(out, 0);
    append_u8(out, 0);     // flags
    append_u8(out, 6);     // ticks a row
    append_zeros(out, 20);
    for (int t = 0; t < 16; t++) append_u8(out, 64);  // track volumes
    append_u8(out, 64);                               // master volume
    for (size_t b = 0; b < plan.blocks.size(); b++) {
        append_u8(out, 5);  // size of the control block that follows
        append_u8(out, 4);  // tracks
        append_u8(out, med_classic_block_rows - 1);
        append_be16(out, 0);  // no packed event data
        append_u8(out, block_masks_all_empty);
    }
    // No sample data: the version chunk follows at once.
    append_bytes(out, "MEDV", 4);
    append_be32(out, 4);
    append_be32(out, 0x020A);
    return out;
}
