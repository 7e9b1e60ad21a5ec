// Internal to the writers: the songs of a module description laid out as blocks and an order list.
#pragma once
#include <vector>

#include "support/med_writer.h"

struct med_block {
    int rows;
    std::vector<med_cell> cells;  // rows × channels, row-major
};

struct med_song_plan {
    int channels;
    std::vector<med_block> blocks;
    std::vector<int> orders;            // block numbers
    std::vector<int> song_first_order;  // per song
};

// block_rows 0: the description's rows_per_block; the MED formats pass their fixed 64.
med_song_plan plan_med_songs(const med_module_design& design, int channels, int block_rows);

// The MED formats have fixed 64-row blocks: a copy of the description with songs rounded up to them.
const int med_classic_block_rows = 64;
med_module_design med_design_in_whole_blocks(const med_module_design& design);
