/*
 * Builds a fixed list of module designs and turns each into file bytes with write_med_module.
 * Every format gets a plain annotated module and one with several songs; echo, hard panning, track
 * pans and mix tags are added for MMD2 and MMD3 only.
 */
#include "fuzz/seed_modules.h"

#include "support/med_writer.h"

namespace {

// Gives 22 designs: 7 formats times 2, then 2 formats times 4. Order and count matter to users of
// the list: seed files are numbered by position, and the sweep picks a module by index modulo the
// count, so adding one changes its variants.
std::vector<med_module_design> designs(void)
{
    std::vector<med_module_design> all;
    for (med_format format : {med_format_med2, med_format_med3, med_format_med4, med_format_mmd0, med_format_mmd1,
                              med_format_mmd2, med_format_mmd3}) {
        med_module_design plain = med_design_with_song_lengths(format, {600});
        plain.annotation = "seed";
        all.push_back(plain);
        all.push_back(med_design_with_song_lengths(format, {300, 400, 200}));
    }
    for (med_format format : {med_format_mmd2, med_format_mmd3}) {
        for (uint8_t echo : {1, 2}) {
            med_module_design echoed = med_design_with_song_lengths(format, {500});
            echoed.echo_type = echo;
            echoed.echo_depth = 3;
            echoed.echo_length = 120;
            echoed.stereo_separation = -2;
            all.push_back(echoed);
        }
        med_module_design hard_pan = med_design_with_song_lengths(format, {500});
        hard_pan.song_flags = 0;  // free pan off: Amiga hard panning
        hard_pan.stereo_separation = 3;
        all.push_back(hard_pan);
        med_module_design panned = med_design_with_song_lengths(format, {500});
        panned.track_pans = true;
        panned.track_pan_values = {-16, 16, 4, -4};
        panned.mix_tags = {{1, 2}, {2, 80}, {3, 5}, {4, 0x1FE}, {0x80000001u, 1}};
        all.push_back(panned);
    }
    return all;
}

}  // namespace

std::vector<std::vector<uint8_t>> writer_seed_modules(void)
{
    std::vector<std::vector<uint8_t>> modules;
    for (const med_module_design& design : designs()) modules.push_back(write_med_module(design));
    return modules;
}
