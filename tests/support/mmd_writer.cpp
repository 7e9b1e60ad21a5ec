// MMD0..MMD3 (OctaMED) modules: header, song structure, blocks, sampled instruments and the
// expansion block, laid out in that order. Positions are byte offsets from the file start.
#include <string.h>

#include "support/byte_buffer.h"
#include "support/med_song_plan.h"
#include "support/med_writer_internal.h"

namespace {

const int song_size = 788;
const int expansion_size = 84;
const int instrument_info_size = 42;  // 40-byte name, padded as OctaMED saves it
const int instrument_ext_size = 4;    // hold, decay, suppress MIDI off, finetune
const uint8_t flag_volumes_hex = 0x10;
const uint8_t flag2_bpm_mode = 0x20;
const uint8_t rows_per_beat_minus_one = 3;

int clamp(int value, int low, int high) { return value < low ? low : value > high ? high : value; }

// Version 0 packs a cell into three bytes, later versions use four. A five-bit instrument does not
// fit the second byte's high nibble, so its bit 4 moves to bit 7 of the first byte: note 25,
// instrument 18, command 12 gives 0x99, 0x2C and then the parameter. Values too wide for their
// field lose their high bits and are not clamped.
void write_event(std::vector<uint8_t>& out, const med_cell& cell, int version)
{
    if (version == 0) {
        uint8_t ins = cell.instrument & 0x1F;
        append_u8(out, (uint8_t)((cell.note & 0x3F) | ((ins & 0x10) << 3) | ((ins & 0x20) << 1)));
        append_u8(out, (uint8_t)(((ins & 0x0F) << 4) | (cell.command & 0x0F)));
        append_u8(out, cell.param);
    } else {
        append_u8(out, cell.note & 0x7F);
        append_u8(out, cell.instrument & 0x3F);
        append_u8(out, cell.command);
        append_u8(out, cell.param);
    }
}

// Rows are stored minus one, so block.rows must be at least 1, and version 0 has one byte for it,
// enough for 256 rows. Cells are written as they stand: block.cells must already hold rows times
// channels of them.
void write_block(std::vector<uint8_t>& out, const med_block& block, int channels, int version)
{
    if (version == 0) {
        append_u8(out, (uint8_t)channels);
        append_u8(out, (uint8_t)(block.rows - 1));
    } else {
        append_be16(out, (uint16_t)channels);
        append_be16(out, (uint16_t)(block.rows - 1));
        append_be32(out, 0);  // no block info
    }
    for (const med_cell& cell : block.cells) write_event(out, cell, version);
    // A version 0 block of 3 channels and 1 row takes 2 + 9 = 11 bytes, so the next block needs
    // padding to start even.
    align_even(out);
}

void write_text_block(std::vector<uint8_t>& out, const std::string& text)
{
    append_bytes(out, text.data(), text.size());
    append_u8(out, 0);
    align_even(out);
}

}  // namespace

std::vector<uint8_t> write_mmd_module(const med_module_design& design)
{
    const int version = design.format == med_format_mmd0 ? 0 : design.format == med_format_mmd1 ? 1 : design.format == med_format_mmd2 ? 2 : 3;
    const bool mmd2_up = version >= 2;
    // The plan gets the clamped count, the same one write_block puts into each block header, so
    // that cells and header agree.
    const int channels = clamp(design.channels, 1, mmd2_up ? 64 : 16);
    const med_song_plan plan = plan_med_songs(design, channels, 0);
    const std::vector<med_instrument> instruments = med_design_instruments(design);
    // 31 is the largest number write_event's five-bit field can carry, and 63 fills the song
    // structure's instrument table exactly: 63 entries of 8 bytes end at 504, where the block
    // count follows. Instruments beyond the limit are dropped.
    const int instrument_count = clamp((int)instruments.size(), 0, version == 0 ? 31 : 63);

    std::vector<uint8_t> out;
    static const char* const magics[] = {"MMD0", "MMD1", "MMD2", "MMD3"};
    append_bytes(out, magics[version], 4);
    // Magic and zeros make a 52-byte header. A pointer that is not put in later stays zero,
    // meaning the part is absent.
    append_zeros(out, 48);  // pointers are filled in below

    const size_t song_at = out.size();
    put_be32(out, 8, (uint32_t)song_at);
    append_zeros(out, song_size);
    for (int i = 0; i < instrument_count; i++) {
        const med_instrument& instrument = instruments[(size_t)i];
        size_t at = song_at + (size_t)i * 8;
        size_t length = med_instrument_sample(instrument).size();
        // Loop positions count words of two bytes: a looped 32-byte sample gets a repeat length of
        // 16.
        put_be16(out, at + 2, (uint16_t)(instrument.looped ? length / 2 : 0));  // repeat 0, whole sample
        out[at + 6] = (uint8_t)clamp(instrument.volume, 0, 64);
    }
    put_be16(out, song_at + 504, (uint16_t)plan.blocks.size());
    put_be16(out, song_at + 764, (uint16_t)clamp(design.tempo, 1, 65535));
    out[song_at + 767] = flag_volumes_hex;
    out[song_at + 768] = flag2_bpm_mode | rows_per_beat_minus_one;
    out[song_at + 769] = (uint8_t)clamp(design.ticks_per_row, 1, 255);
    out[song_at + 786] = 64;  // master volume
    out[song_at + 787] = (uint8_t)instrument_count;

    if (!mmd2_up) {
        put_be16(out, song_at + 506, (uint16_t)plan.orders.size());
        // The order table has 256 one-byte slots at offsets 508 to 763; one more would overwrite
        // the tempo at 764.
        for (size_t i = 0; i < plan.orders.size() && i < 256; i++) out[song_at + 508 + i] = (uint8_t)plan.orders[i];
        for (int c = 0; c < 16; c++) out[song_at + 770 + (size_t)c] = 64;  // track volumes
    } else {
        // One play sequence, one section that plays it.
        put_be16(out, song_at + 506, 1);
        // The song points to a table of one entry, and that entry to the sequence behind it. With
        // the song at 52 the table lies at 840 and holds 844, where the 32-byte name begins; the
        // order count then falls at 884.
        put_be32(out, song_at + 508, (uint32_t)out.size());
        append_be32(out, (uint32_t)out.size() + 4);
        append_fixed_text(out, "", 32);
        append_zeros(out, 8);
        append_be16(out, (uint16_t)plan.orders.size());
        for (int order : plan.orders) append_be16(out, (uint16_t)order);
        put_be32(out, song_at + 512, (uint32_t)out.size());
        append_be16(out, 0);
        put_be32(out, song_at + 516, (uint32_t)out.size());
        for (int c = 0; c < channels; c++) append_u8(out, 64);
        align_even(out);
        put_be16(out, song_at + 520, (uint16_t)channels);
        put_be16(out, song_at + 522, 1);
        if (design.track_pans) {
            put_be32(out, song_at + 524, (uint32_t)out.size());
            for (int c = 0; c < channels; c++)
                append_u8(out, (uint8_t)((size_t)c < design.track_pan_values.size() ? design.track_pan_values[(size_t)c] : 0));
            align_even(out);
        }
        // These fields share offsets 508 to 763 with the older formats' order table, so they
        // belong to this branch alone.
        put_be32(out, song_at + 528, design.song_flags);
        put_be16(out, song_at + 532, 100);  // volume adjust, percent
        put_be16(out, song_at + 534, (uint16_t)channels);
        out[song_at + 536] = design.echo_type;
        out[song_at + 537] = design.echo_depth;
        put_be16(out, song_at + 538, design.echo_length);
        out[song_at + 540] = (uint8_t)design.stereo_separation;
    }

    // Blocks.
    put_be32(out, 16, (uint32_t)out.size());
    size_t block_array = out.size();
    // The table is reserved before the blocks, so that each offset can be entered as its block
    // begins. It is reached by index into out, since appending may move the vector's storage.
    append_zeros(out, 4 * plan.blocks.size());
    for (size_t b = 0; b < plan.blocks.size(); b++) {
        put_be32(out, block_array + 4 * b, (uint32_t)out.size());
        write_block(out, plan.blocks[b], channels, version);
    }

    // Sampled instruments: length, type 0 (8-bit mono), data.
    put_be32(out, 24, (uint32_t)out.size());
    size_t sample_array = out.size();
    append_zeros(out, 4 * (size_t)instrument_count);
    for (int i = 0; i < instrument_count; i++) {
        std::vector<uint8_t> data = med_instrument_sample(instruments[(size_t)i]);
        put_be32(out, sample_array + 4 * (size_t)i, (uint32_t)out.size());
        append_be32(out, (uint32_t)data.size());
        append_be16(out, 0);
        append_bytes(out, data.data(), data.size());
        align_even(out);
    }

    // Expansion block and what it points to.
    const size_t expansion_at = out.size();
    put_be32(out, 32, (uint32_t)expansion_at);
    append_zeros(out, expansion_size);
    if (instrument_count > 0) {
        put_be32(out, expansion_at + 4, (uint32_t)out.size());
        put_be16(out, expansion_at + 8, (uint16_t)instrument_count);
        put_be16(out, expansion_at + 10, instrument_ext_size);
        append_zeros(out, (size_t)instrument_count * instrument_ext_size);
        put_be32(out, expansion_at + 20, (uint32_t)out.size());
        put_be16(out, expansion_at + 24, (uint16_t)instrument_count);
        put_be16(out, expansion_at + 26, instrument_info_size);
        for (int i = 0; i < instrument_count; i++) {
            // 39 bytes of name and 3 zeros make 42, so the 40-byte name field keeps a closing zero
            // even for a full-length name.
            append_fixed_text(out, instruments[(size_t)i].name, 39);
            append_zeros(out, instrument_info_size - 39);
        }
    }
    if (!design.name.empty()) {
        put_be32(out, expansion_at + 44, (uint32_t)out.size());
        // The name's length includes the closing zero, while the annotation's below leaves it out:
        // a text of three letters counts 4 here and 3 there.
        put_be32(out, expansion_at + 48, (uint32_t)design.name.size() + 1);
        write_text_block(out, design.name);
    }
    if (!design.annotation.empty()) {
        put_be32(out, expansion_at + 12, (uint32_t)out.size());
        put_be32(out, expansion_at + 16, (uint32_t)design.annotation.size());
        write_text_block(out, design.annotation);
        if (mmd2_up) {
            // MMDInfo: next, reserved, type 1 (text), length, then the text.
            put_be32(out, expansion_at + 56, (uint32_t)out.size());
            append_be32(out, 0);
            append_be16(out, 0);
            append_be16(out, 1);
            append_be32(out, (uint32_t)design.annotation.size());
            write_text_block(out, design.annotation);
        }
    }
    if (mmd2_up && !design.mix_tags.empty()) {
        put_be32(out, expansion_at + 72, (uint32_t)out.size());
        // One more indirection: this word points just past itself to the first tag pair, so at
        // offset 2000 it holds 2004.
        append_be32(out, (uint32_t)out.size() + 4);
        for (const med_mix_tag& tag : design.mix_tags) {
            append_be32(out, tag.tag);
            append_be32(out, tag.value);
        }
        // A pair of zeros ends the tag list.
        append_be32(out, 0);
        append_be32(out, 0);
    }

    // The file length can be set only now that nothing more is appended.
    put_be32(out, 4, (uint32_t)out.size());
    return out;
}
