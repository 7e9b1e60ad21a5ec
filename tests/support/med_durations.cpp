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

double med_row_ms(const med_module_spec& spec)
{
    if (spec.tempo <= 0) return 0;
    return spec.ticks_per_row * 2500.0 / spec.tempo;
}

double med_song_ms(const med_module_spec& spec, int song)
{
    bool classic = spec.format == med_format_med2 || spec.format == med_format_med3 || spec.format == med_format_med4;
    if (classic || song < 0 || (size_t)song >= spec.song_rows.size()) return 0;
    int rows = spec.song_rows[(size_t)song] < 1 ? 1 : spec.song_rows[(size_t)song];
    return rows * med_row_ms(spec);
}

bool med_spec_for_song_lengths(const std::vector<int>& lengths_ms, med_module_spec* spec)
{
    if (!spec || lengths_ms.empty()) return false;
    for (const row_timing& timing : timings) {
        bool fits = true;
        for (int length : lengths_ms)
            if (length <= 0 || length % timing.row_ms != 0) fits = false;
        if (!fits) continue;
        // The description's block size, doubled as often as needed to keep within 255 blocks.
        int rows_per_block = spec->rows_per_block < 1 ? 1 : spec->rows_per_block > max_rows_per_block ? max_rows_per_block : spec->rows_per_block;
        for (;;) {
            long blocks = 0;
            for (int length : lengths_ms) blocks += (length / timing.row_ms + rows_per_block - 1) / rows_per_block;
            if (blocks <= max_blocks) break;
            if (rows_per_block == max_rows_per_block) return false;
            rows_per_block = rows_per_block * 2 > max_rows_per_block ? max_rows_per_block : rows_per_block * 2;
        }
        spec->tempo = timing.tempo;
        spec->ticks_per_row = timing.ticks;
        spec->rows_per_block = rows_per_block;
        spec->song_rows.clear();
        for (int length : lengths_ms) spec->song_rows.push_back(length / timing.row_ms);
        return true;
    }
    return false;
}

med_module_spec med_spec_with_song_lengths(med_format format, const std::vector<int>& lengths_ms)
{
    med_module_spec spec;
    spec.format = format;
    if (!med_spec_for_song_lengths(lengths_ms, &spec)) spec.song_rows.clear();
    return spec;
}
