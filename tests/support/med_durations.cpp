// Row and song lengths as libxmp computes them for the written modules, and module
// descriptions built from song lengths in milliseconds.
#include "support/med_writer.h"

namespace {

// BPM mode with 4 rows a beat: libxmp times a tick as 2500 / tempo ms.
struct row_timing {
    int row_ms;
    int tempo;
    int ticks;
};

// Longest first; every entry is exact (ticks × 2500 / tempo is a whole number).
const row_timing timings[] = {
    {100, 150, 6}, {80, 125, 4}, {60, 125, 3}, {50, 150, 3}, {40, 125, 2}, {20, 125, 1}, {10, 250, 1},
};

const int max_blocks = 255;
const int max_rows_per_block = 256;

}  // namespace

double med_row_ms(const med_module_design& design)
{
    if (design.tempo <= 0) return 0;
    return design.ticks_per_row * 2500.0 / design.tempo;
}

double med_song_ms(const med_module_design& design, int song)
{
    bool classic = design.format == med_format_med2 || design.format == med_format_med3 || design.format == med_format_med4;
    if (classic || song < 0 || (size_t)song >= design.song_rows.size()) return 0;
    int rows = design.song_rows[(size_t)song] < 1 ? 1 : design.song_rows[(size_t)song];
    return rows * med_row_ms(design);
}

bool med_design_for_song_lengths(const std::vector<int>& lengths_ms, med_module_design* design)
{
    if (!design || lengths_ms.empty()) return false;
    for (const row_timing& timing : timings) {
        bool fits = true;
        for (int length : lengths_ms)
            if (length <= 0 || length % timing.row_ms != 0) fits = false;
        if (!fits) continue;
        // The description's block size, doubled as often as needed to keep within 255 blocks.
        int rows_per_block = design->rows_per_block < 1 ? 1 : design->rows_per_block > max_rows_per_block ? max_rows_per_block : design->rows_per_block;
        for (;;) {
            long blocks = 0;
            for (int length : lengths_ms) blocks += (length / timing.row_ms + rows_per_block - 1) / rows_per_block;
            if (blocks <= max_blocks) break;
            if (rows_per_block == max_rows_per_block) return false;
            rows_per_block = rows_per_block * 2 > max_rows_per_block ? max_rows_per_block : rows_per_block * 2;
        }
        design->tempo = timing.tempo;
        design->ticks_per_row = timing.ticks;
        design->rows_per_block = rows_per_block;
        design->song_rows.clear();
        for (int length : lengths_ms) design->song_rows.push_back(length / timing.row_ms);
        return true;
    }
    return false;
}

med_module_design med_design_with_song_lengths(med_format format, const std::vector<int>& lengths_ms)
{
    med_module_design design;
    design.format = format;
    if (!med_design_for_song_lengths(lengths_ms, &design)) design.song_rows.clear();
    return design;
}
