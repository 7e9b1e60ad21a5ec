// Lays the songs out one after the other: each song gets its own blocks and orders, and every
// song but the last ends with a position jump back to its own first order.
#include "support/med_song_plan.h"

namespace {

const uint8_t command_position_jump = 0x0B;
const int middle_c = 60;

med_cell song_cell(const med_module_design& design, int song, int row, int channel, int channels)
{
    if ((size_t)song >= design.song_notes.size() || design.song_notes[(size_t)song].empty()) return med_cell{};
    const std::vector<med_cell>& cells = design.song_notes[(size_t)song];
    // The row counts from the start of the song, not of the block: with 4 channels, row 70 and
    // channel 2 give index 282. Cells past the end of the list read as empty.
    size_t index = (size_t)row * (size_t)channels + (size_t)channel;
    return index < cells.size() ? cells[index] : med_cell{};
}

bool has_own_notes(const med_module_design& design, int song)
{
    return (size_t)song < design.song_notes.size() && !design.song_notes[(size_t)song].empty();
}

void end_with_jump(med_block& block, int channels, int target_order)
{
    // Needs a block of at least one row, which plan_med_songs ensures by making a block only while
    // rows remain.
    med_cell* last_row = &block.cells[(size_t)(block.rows - 1) * (size_t)channels];
    // Used when no track is free; the command already there is then overwritten.
    int track = channels - 1;
    for (int c = 0; c < channels; c++)
        if (last_row[c].command == 0 && last_row[c].param == 0) {
            track = c;
            break;
        }
    last_row[track].command = command_position_jump;
    // The parameter is one byte, so only orders up to 255 can be jump targets.
    last_row[track].param = (uint8_t)target_order;
}

}  // namespace

med_song_plan plan_med_songs(const med_module_design& design, int channels, int block_rows)
{
    med_song_plan plan;
    plan.channels = channels;
    if (block_rows <= 0) block_rows = design.rows_per_block < 1 ? 1 : design.rows_per_block > 256 ? 256 : design.rows_per_block;
    const bool notes = design.with_samples;
    const int songs = (int)design.song_rows.size();
    for (int song = 0; song < songs; song++) {
        int rows = design.song_rows[(size_t)song] < 1 ? 1 : design.song_rows[(size_t)song];
        // Taken before the song's blocks are added, so it names the song's own first order, the
        // target of its closing jump.
        int first_order = (int)plan.orders.size();
        plan.song_first_order.push_back(first_order);
        // The last block holds just the remainder: 150 rows in blocks of 64 give 64, 64 and 22.
        for (int start = 0; start < rows; start += block_rows) {
            med_block block;
            block.rows = rows - start < block_rows ? rows - start : block_rows;
            block.cells.assign((size_t)block.rows * (size_t)channels, med_cell{});
            for (int r = 0; r < block.rows; r++)
                for (int c = 0; c < channels; c++)
                    block.cells[(size_t)r * (size_t)channels + (size_t)c] = song_cell(design, song, start + r, c, channels);
            // The test tone repeats in each block of the song; its pitch wraps after 12 songs, so
            // song 12 sounds like song 0.
            if (notes && !has_own_notes(design, song)) {
                block.cells[0].note = med_note(design.format, middle_c + song % 12);
                block.cells[0].instrument = 1;
            }
            // Must precede the push below: the block count is at this point the index the new
            // block will get.
            plan.orders.push_back((int)plan.blocks.size());
            plan.blocks.push_back(block);
        }
        if (song + 1 < songs) end_with_jump(plan.blocks.back(), channels, first_order);
    }
    // Clears only notes and instruments; commands stay, so the jumps still separate the songs in a
    // module without samples.
    if (!notes)
        for (med_block& block : plan.blocks)
            for (med_cell& cell : block.cells) cell.note = cell.instrument = 0;
    return plan;
}

med_module_design med_design_in_whole_blocks(const med_module_design& design)
{
    const int rows_per_block = med_classic_block_rows;
    med_module_design rounded = design;
    // Rounds up: 65 rows become (65 + 63) / 64 * 64 = 128, while 64 stay 64. Rows below 1 become
    // one whole block.
    for (int& rows : rounded.song_rows)
        rows = rows < 1 ? rows_per_block : (rows + rows_per_block - 1) / rows_per_block * rows_per_block;
    return rounded;
}
