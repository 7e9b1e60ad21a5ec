// The module writer: libxmp loads and plays what it writes, with the songs, durations, texts
// and mix fields that were asked for, and the damaged variants are what they claim to be.
#include <gtest/gtest.h>
#include <stdio.h>
#include <string.h>
#include <xmp.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "module/med_header.h"
#include "support/byte_buffer.h"
#include "support/demo_module.h"
#include "support/libxmp_facts.h"
#include "support/med_writer.h"

namespace fs = std::filesystem;

// Parameter names in test output (found by argument-dependent lookup, hence outside the namespace).
void PrintTo(med_format format, std::ostream* out)
{
    // Indexed directly by the enum value, so the strings must stand in the order of the med_format
    // values, starting at 0. A format added to the enum needs its name at the same position here,
    // or the lookup reads the wrong entry or runs past the end.
    static const char* const names[] = {"MED2", "MED3", "MED4", "MMD0", "MMD1", "MMD2", "MMD3"};
    *out << names[format];
}

namespace {

// The formats every written_mmd test runs with. MED2, MED3 and MED4 are tested separately below,
// without the song and expansion structures these tests look into.
const med_format mmd_formats[] = {med_format_mmd0, med_format_mmd1, med_format_mmd2, med_format_mmd3};

// Goes through PrintTo, so failure messages and generated test names use the same text. The names
// end up in test suite suffixes, where googletest accepts only letters, digits and underscores.
std::string format_text(med_format format)
{
    std::ostringstream out;
    PrintTo(format, &out);
    return out.str();
}

// A fresh empty folder for one test, removed again by the fixture.
fs::path fresh_folder(const std::string& name)
{
    // The name is fixed per test, so tests that may run side by side must pass different names;
    // the mix tests add the format for that reason.
    fs::path folder = fs::temp_directory_path() / ("velloq_writer_" + name);
    std::error_code ignored;
    // The error_code overload doesn't throw, so leftovers that can't be deleted don't end the test
    // here. create_directories has no such argument and throws when the folder can't be made.
    fs::remove_all(folder, ignored);
    fs::create_directories(folder);
    return folder;
}

// Turns each byte into one UTF-16 unit. That is right for ASCII paths; a multi-byte UTF-8
// character would become several units and name another file.
std::u16string widen(const std::string& text)
{
    std::u16string out;
    // The loop variable is unsigned because a signed char of 0x80 or more would be sign-extended:
    // 0xE9 would become 0xFFE9 instead of 0x00E9.
    for (unsigned char c : text) out.push_back((char16_t)c);
    return out;
}

// Returns an empty vector when the file can't be opened, the same result as for an empty file.
// Callers test empty() to notice a missing file.
std::vector<uint8_t> read_file_bytes(const std::string& path)
{
    std::vector<uint8_t> bytes;
    FILE* file = fopen(path.c_str(), "rb");
    if (!file) return bytes;
    uint8_t chunk[4096];
    size_t got;
    while ((got = fread(chunk, 1, sizeof chunk, file)) > 0) bytes.insert(bytes.end(), chunk, chunk + got);
    fclose(file);
    return bytes;
}

// Every byte value but 0, over and over: a long comment with 8-bit bytes in it.
std::string long_text(size_t length)
{
    std::string text;
    // The pattern is 1 for i = 0, 255 for i = 254 and 1 again for i = 255. Zero is left out
    // because it would end the text where it is handled as a C string.
    for (size_t i = 0; i < length; i++) text.push_back((char)(1 + i % 255));
    return text;
}

// The frequency of the sound libxmp renders in its first second, from zero crossings.
double rendered_frequency(const std::vector<uint8_t>& module)
{
    xmp_context context = xmp_create_context();
    double hz = 0;
    // If loading or starting fails, hz stays 0, which is outside the tolerance of the pitch cases,
    // so the calling test fails without a separate error path.
    if (xmp_load_module_from_memory(context, module.data(), (long)module.size()) == 0 && xmp_start_player(context, 44100, 0) == 0) {
        // The interpolation mode can only be set on a running player, so this comes after
        // xmp_start_player.
        xmp_set_player(context, XMP_PLAYER_INTERP, XMP_INTERP_NEAREST);
        // Exactly one second of interleaved 16-bit stereo: 44100 frames of two values. The length
        // matters, because the crossings are taken as a count per second.
        std::vector<int16_t> second(44100 * 2);
        xmp_play_buffer(context, second.data(), (int)(second.size() * sizeof(int16_t)), 0);
        int crossings = 0;
        // Steps by two to stay on the left channel, comparing each frame with the one before it.
        // Zero counts as positive, so a silent buffer has no crossings.
        for (size_t i = 2; i < second.size(); i += 2)
            if ((second[i - 2] < 0) != (second[i] < 0)) crossings++;
        // A plain wave changes sign twice per cycle, so about 880 crossings in the second mean 440
        // Hz. This holds only if the tone sounds through the whole second and crosses zero just
        // twice per cycle.
        hz = crossings / 2.0;
        xmp_end_player(context);
    }
    xmp_free_context(context);
    return hz;
}

// Runs each test below once per MMD format; GetParam() is the format to write.
class written_mmd : public ::testing::TestWithParam<med_format> {};

TEST_P(written_mmd, libxmp_reports_each_song_as_a_sequence_with_name_and_comment)
{
    // Each of the three songs fits in a single block, so the songs start at orders 0, 1 and 2,
    // which is what the entry points are checked against.
    med_module_design design = med_design_with_song_lengths(GetParam(), {1000, 2000, 3000});
    design.name = "Quaverly test";
    design.annotation = long_text(20000);
    const libxmp_facts facts = load_libxmp_facts(write_med_module(design));

    ASSERT_EQ(facts.load_result, 0);
    // Only a part of the type text is compared, because libxmp puts a tracker name in front of the
    // format.
    EXPECT_NE(facts.type.find(format_text(GetParam())), std::string::npos) << facts.type;
    EXPECT_EQ(facts.name, design.name);
    ASSERT_TRUE(facts.has_comment);
    EXPECT_EQ(facts.comment, design.annotation);
    EXPECT_EQ(facts.channels, 4);
    EXPECT_EQ(facts.durations, (std::vector<int>{1000, 2000, 3000}));
    EXPECT_EQ(facts.entry_points, (std::vector<int>{0, 1, 2}));
}

TEST_P(written_mmd, name_bytes_are_written_as_given_and_libxmp_blanks_the_unprintable_ones)
{
    med_module_design design;
    design.format = GetParam();
    // The literal is split after each hex escape because an escape takes all hex digits that
    // follow: "\x80b" would be read as one oversized character. The result is 11 bytes, stored as
    // 12 with the terminator.
    design.name = "a\x80" "b\x9F" "c\xA0" "d\xFF" "e\t ";
    const std::vector<uint8_t> module = write_med_module(design);
    const med_layout layout = med_module_layout(module);
    // Offset 0 stands for an absent part. Without this stop the comparison below would read the
    // start of the module instead of the name.
    ASSERT_NE(layout.song_name_offset, 0u);
    EXPECT_EQ(get_be32(module, layout.expansion_offset + 48), design.name.size() + 1);  // with its 0 byte
    EXPECT_EQ(memcmp(&module[layout.song_name_offset], design.name.c_str(), design.name.size() + 1), 0);
    const libxmp_facts facts = load_libxmp_facts(module);
    ASSERT_EQ(facts.load_result, 0);
    // Each high byte turns into one space, and the final tab and space are both trimmed after the
    // "e".
    EXPECT_EQ(facts.name, "a b c d e");  // libxmp 4.7.4: bytes outside 0x20..0x7E become spaces, trailing ones go
}

TEST_P(written_mmd, every_song_plays_audibly)
{
    const std::vector<uint8_t> module = write_med_module(med_design_with_song_lengths(GetParam(), {1000, 2000}));
    // Both songs are rendered, since a song can be listed with the right duration and still be
    // silent.
    for (int song = 0; song < 2; song++) EXPECT_GT(rendered_peak(module, song, 22050), 2000) << "song " << song;
}

TEST_P(written_mmd, songs_longer_than_a_block_span_several_blocks)
{
    med_module_design design;
    design.format = GetParam();
    // rows_per_block is set before this call, which works from it and may raise it for very long
    // songs. The assertion on 16 further down makes sure the block counts are based on the
    // intended size.
    design.rows_per_block = 16;
    ASSERT_TRUE(med_design_for_song_lengths({1000, 7000, 2500}, &design));
    ASSERT_EQ(design.song_rows, (std::vector<int>{10, 70, 25}));  // 100 ms rows
    ASSERT_EQ(design.rows_per_block, 16);
    const libxmp_facts facts = load_libxmp_facts(write_med_module(design));

    ASSERT_EQ(facts.load_result, 0);
    // With 16 rows per block, 10 rows need 1 block, 70 rows need 5 (four full ones and 6 rows) and
    // 25 rows need 2.
    EXPECT_EQ(facts.patterns, 1 + 5 + 2);
    EXPECT_EQ(facts.durations, (std::vector<int>{1000, 7000, 2500}));
    // The second song starts after the single block of the first, at order 1, and its five blocks
    // push the third song to order 6.
    EXPECT_EQ(facts.entry_points, (std::vector<int>{0, 1, 6}));
}

TEST_P(written_mmd, without_annotation_or_name_libxmp_has_neither)
{
    med_module_design design;
    design.format = GetParam();
    // The name has to be cleared explicitly because a default design has one, while its annotation
    // is empty already.
    design.name.clear();
    const std::vector<uint8_t> module = write_med_module(design);
    const med_layout layout = med_module_layout(module);
    EXPECT_EQ(layout.annotation_offset, 0u);
    EXPECT_EQ(layout.song_name_offset, 0u);
    const libxmp_facts facts = load_libxmp_facts(module);
    ASSERT_EQ(facts.load_result, 0);
    EXPECT_EQ(facts.name, "");
    EXPECT_FALSE(facts.has_comment);
    EXPECT_EQ(facts.durations, (std::vector<int>{7680}));  // 64 rows of 120 ms, the default timing
}

TEST_P(written_mmd, cells_land_on_their_rows_and_the_jump_takes_a_free_track)
{
    med_module_design design;
    design.format = GetParam();
    design.song_rows = {8, 8};
    med_instrument saw;
    saw.name = "saw";
    saw.waveform = med_wave_saw;
    design.instruments = {med_instrument{}, saw};
    // One song's cells lie row after row, so a cell's index is row * channels + track. With 4
    // tracks, 3 * 4 + 2 = 14 is row 3, track 2, and 7 * 4 + 0 = 28 is the first track of the last
    // row.
    std::vector<med_cell> cells(8 * 4);
    cells[3 * 4 + 2].note = med_note(GetParam(), 64);
    // Instrument numbers in cells count from 1, so 2 means the second entry of design.instruments,
    // the saw. libxmp's own instrument array counts from 0, which is why its name is looked up at
    // index 1 below.
    cells[3 * 4 + 2].instrument = 2;
    cells[7 * 4 + 0].command = 0x0C;  // the last row's first track is taken by a volume
    cells[7 * 4 + 0].param = 0x20;
    // Cells are given for the first of the two songs only. The second gets the writer's test tone,
    // which the last event check relies on.
    design.song_notes = {cells};
    const std::vector<uint8_t> module = write_med_module(design);

    xmp_context context = xmp_create_context();
    ASSERT_EQ(xmp_load_module_from_memory(context, module.data(), (long)module.size()), 0);
    xmp_module_info info;
    xmp_get_module_info(context, &info);
    const xmp_module* mod = info.mod;
    // libxmp patterns don't hold events themselves: a pattern lists a track number per channel,
    // and the events are in that shared track. The lookup therefore goes from pattern to track to
    // row.
    auto event = [mod](int pattern, int track, int row) { return mod->xxt[mod->xxp[pattern]->index[track]]->event[row]; };
    EXPECT_EQ(event(0, 2, 3).ins, 2);
    EXPECT_NE(event(0, 2, 3).note, 0);
    EXPECT_EQ(event(0, 2, 2).note, 0);
    EXPECT_EQ(event(0, 0, 7).fxt, 0x0C);
    // The jump sits in the last row, so a song returns to its own start instead of running on into
    // the next one. Track 0 of that row already has a command, so the writer moves on to track 1
    // and leaves the volume alone.
    EXPECT_EQ(event(0, 1, 7).fxt, 0x0B);  // position jump back to song 0's first order
    EXPECT_EQ(event(0, 1, 7).fxp, 0);
    // The second song has no cells: its test tone is instrument 1 on track 0, row 0.
    EXPECT_EQ(event(1, 0, 0).ins, 1);
    EXPECT_STREQ(mod->xxi[1].name, "saw");
    xmp_free_context(context);
}

TEST_P(written_mmd, the_damaged_variants_are_refused_by_libxmp)
{
    med_module_design design = med_design_with_song_lengths(GetParam(), {1000, 2000});
    const std::vector<uint8_t> module = write_med_module(design);
    const med_layout layout = med_module_layout(module);
    // Two of the cases below patch the first entry of these arrays. An offset of 0 would make them
    // overwrite the magic at the start of the file, and the refusal would then prove nothing about
    // the arrays.
    ASSERT_NE(layout.block_array_offset, 0u);
    ASSERT_NE(layout.sample_array_offset, 0u);

    struct damage {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    // The numbers 8, 16, 24 and 32 are the positions of pointers in the file header. The block 0
    // and sample 0 cases leave the header intact and break the first pointer inside the array it
    // leads to.
    const damage cases[] = {
        {"song pointer beyond the end", point_beyond_end(module, 8)},
        {"block array beyond the end", point_beyond_end(module, 16)},
        {"sample array beyond the end", point_beyond_end(module, 24)},
        {"expansion beyond the end", point_beyond_end(module, 32)},
        {"block 0 beyond the end", point_beyond_end(module, layout.block_array_offset)},
        {"sample 0 beyond the end", point_beyond_end(module, layout.sample_array_offset)},
        {"cut inside the header", truncate_module(module, 40)},
        {"cut inside the song structure", truncate_module(module, layout.song_offset + 100)},
        {"cut in half", truncate_module(module, module.size() / 2)},
    };
    // The undamaged module has to load first; otherwise a refusal of the variants could come from
    // the writer and not from the damage.
    ASSERT_EQ(load_libxmp_facts(module).load_result, 0);
    for (const damage& d : cases) EXPECT_NE(load_libxmp_facts(d.bytes).load_result, 0) << d.what;
}

// The last argument names each instance after its format, such as
// mmd/written_mmd.every_song_plays_audibly/MMD0, so a single format can be picked with a test
// filter.
INSTANTIATE_TEST_SUITE_P(mmd, written_mmd, ::testing::ValuesIn(mmd_formats),
                         [](const ::testing::TestParamInfo<med_format>& info) { return format_text(info.param); });

// One format together with a track count to write in it.
struct channels_case {
    med_format format;
    int channels;
};

void PrintTo(const channels_case& c, std::ostream* out) { *out << format_text(c.format) << " " << c.channels; }

class channel_counts : public ::testing::TestWithParam<channels_case> {};

TEST_P(channel_counts, libxmp_sees_every_track_and_the_timing_holds)
{
    med_module_design design = med_design_with_song_lengths(GetParam().format, {1000, 2000});
    // The channel count is changed after the lengths were fitted. Durations depend on rows and
    // tempo, not on the number of tracks, so they must still come out as asked.
    design.channels = GetParam().channels;
    const std::vector<uint8_t> module = write_med_module(design);
    const libxmp_facts facts = load_libxmp_facts(module);
    ASSERT_EQ(facts.load_result, 0);
    EXPECT_EQ(facts.channels, GetParam().channels);
    EXPECT_EQ(facts.durations, (std::vector<int>{1000, 2000}));
    EXPECT_GT(rendered_peak(module, 1, 11025), 1000);
}

INSTANTIATE_TEST_SUITE_P(cases, channel_counts,
                         ::testing::Values(channels_case{med_format_mmd0, 1}, channels_case{med_format_mmd0, 8},
                                           channels_case{med_format_mmd1, 16}, channels_case{med_format_mmd2, 6},
                                           channels_case{med_format_mmd3, 64}),
                         [](const ::testing::TestParamInfo<channels_case>& info) {
                             // Uses an underscore where PrintTo has a space, because a space isn't
                             // allowed in a test name.
                             return format_text(info.param.format) + "_" + std::to_string(info.param.channels);
                         });

// Song lengths in ms → libxmp's durations, exactly.
struct length_case {
    std::vector<int> lengths_ms;
    // The row duration the design should settle on, in ms. It has to divide every length in the
    // case: 1230 and 50 need 10 ms rows, giving 123 and 5 rows.
    double row_ms;
};

void PrintTo(const length_case& c, std::ostream* out)
{
    for (int length : c.lengths_ms) *out << length << " ms ";
}

// Covers the chain from wanted lengths to a design, from the design to a module and from the
// module to the durations libxmp measures.
class exact_lengths : public ::testing::TestWithParam<length_case> {};

TEST_P(exact_lengths, libxmp_reports_the_asked_durations)
{
    const length_case& c = GetParam();
    med_module_design design;
    design.format = med_format_mmd1;
    ASSERT_TRUE(med_design_for_song_lengths(c.lengths_ms, &design));
    // Compared without tolerance, so the computed row time must be exactly the whole number of
    // milliseconds. A small error per row would add up over thousands of rows.
    EXPECT_EQ(med_row_ms(design), c.row_ms);
    for (size_t i = 0; i < c.lengths_ms.size(); i++) EXPECT_EQ(med_song_ms(design, (int)i), c.lengths_ms[i]);
    const libxmp_facts facts = load_libxmp_facts(write_med_module(design));
    ASSERT_EQ(facts.load_result, 0);
    EXPECT_EQ(facts.durations, c.lengths_ms);
}

// The row isn't simply the greatest common divisor of the lengths: 90 and 60 share 30 but get 10
// ms rows. In the longest case, 30000 rows in blocks of 128 make 235 blocks, where blocks of 64
// would need 469.
INSTANTIATE_TEST_SUITE_P(cases, exact_lengths,
                         ::testing::Values(length_case{{1000, 2000, 3000}, 100}, length_case{{80, 160}, 80},
                                           length_case{{1230, 50}, 10}, length_case{{20}, 20}, length_case{{90, 60}, 10},
                                           length_case{{600000}, 100},      // 6000 rows: 94 blocks of 64
                                           length_case{{3000000}, 100}),    // 30000 rows: blocks grow to 128 rows
                         [](const ::testing::TestParamInfo<length_case>& info) {
                             std::string name = "ms";
                             for (int length : info.param.lengths_ms) name += "_" + std::to_string(length);
                             return name;
                         });

TEST(exact_lengths_refused, lengths_that_cannot_be_met_leave_the_design_alone)
{
    // In order: no songs at all, a length that isn't a multiple of 10 ms, zero, a negative length,
    // one bad length next to a good one, and a length that divides evenly but is too long. One bad
    // length refuses the whole list.
    const std::vector<std::vector<int>> refused = {{}, {1005}, {0}, {-10}, {1000, 15}, {7000000}};
    for (const std::vector<int>& lengths : refused) {
        med_module_design design;
        EXPECT_FALSE(med_design_for_song_lengths(lengths, &design));
        // These are the default values, so a refused call must not have written half of its result
        // into the design.
        EXPECT_EQ(design.song_rows, (std::vector<int>{64}));
        EXPECT_EQ(design.tempo, 125);
        // This variant returns a design and has no success flag; an empty song_rows is how a
        // caller sees that the lengths were refused.
        EXPECT_TRUE(med_design_with_song_lengths(med_format_mmd0, lengths).song_rows.empty());
    }
    // The length is valid here, so the refusal comes from the null design alone.
    EXPECT_FALSE(med_design_for_song_lengths({1000}, nullptr));
}

// MMD2/MMD3 mix fields at the positions the project's header reader uses.
class mix_fields : public ::testing::TestWithParam<med_format> {};

// The fields get values that differ from one another, so one stored in another's place shows up.
// Song flags of 0 switch off the free panning that a default design has.
med_module_design mix_design(med_format format)
{
    med_module_design design;
    design.format = format;
    design.echo_type = 2;
    design.echo_depth = 5;
    design.echo_length = 500;
    design.stereo_separation = -4;
    design.song_flags = 0;
    design.track_pans = true;
    design.track_pan_values = {-16, 16, 4, -4};
    // Tag 1 gives an echo type other than the 2 set above, so a reader shows which source wins.
    // Tag 4 carries 0x1FE, wider than a byte, to show that only its lowest byte counts. The value
    // 77 must not turn up in any field read back.
    design.mix_tags = {{1, 1}, {0x80000002u, 77}, {4, 0x1FE}};
    return design;
}

TEST_P(mix_fields, land_in_the_song_structure_and_the_tag_list)
{
    const std::vector<uint8_t> module = write_med_module(mix_design(GetParam()));
    const med_layout layout = med_module_layout(module);
    // Both offsets are read straight from the header and then compared with the layout, so the
    // test checks med_module_layout along with the writer.
    const uint32_t s = get_be32(module, 8), e = get_be32(module, 32);
    ASSERT_EQ(layout.song_offset, s);
    ASSERT_EQ(layout.expansion_offset, e);
    ASSERT_NE(s, 0u);
    ASSERT_NE(e, 0u);

    EXPECT_EQ(module[s + 536], 2);
    EXPECT_EQ(module[s + 537], 5);
    // The echo length is a big-endian 16-bit value: 500 is 0x01F4, high byte first.
    EXPECT_EQ(module[s + 538], 0x01);
    EXPECT_EQ(module[s + 539], 0xF4);
    // The separation is a signed byte, so -4 is stored as 0xFC.
    EXPECT_EQ(module[s + 540], 0xFC);
    EXPECT_EQ(get_be32(module, s + 528), 0u);
    // The structure holds a pointer to the pan table, not the pans. The table has one signed byte
    // per track, hence the casts below.
    const uint32_t pans = get_be32(module, s + 524);
    ASSERT_EQ(layout.track_pans_offset, pans);
    ASSERT_NE(pans, 0u);
    EXPECT_EQ((int8_t)module[pans], -16);
    EXPECT_EQ((int8_t)module[pans + 3], -4);

    // The tag list is two steps away: the expansion points to a mix structure, and the first word
    // of that points to the list.
    const uint32_t p1 = get_be32(module, e + 72);
    ASSERT_EQ(layout.mix_pointer_offset, p1);
    const uint32_t p2 = get_be32(module, p1);
    ASSERT_EQ(layout.mix_tags_offset, p2);
    // Three pairs of tag and value, then a pair of zeros that ends the list, which makes eight
    // big-endian words.
    const uint32_t expected[] = {1, 1, 0x80000002u, 77, 4, 0x1FE, 0, 0};
    for (size_t i = 0; i < 8; i++) EXPECT_EQ(get_be32(module, p2 + 4 * i), expected[i]) << "word " << i;
}

TEST_P(mix_fields, read_back_by_the_projects_header_reader)
{
    // The format is part of the folder name, so the MMD2 and MMD3 instances don't delete each
    // other's files when they run at the same time.
    const fs::path folder = fresh_folder("mix_" + format_text(GetParam()));
    const std::string path = (folder / "mix.med").string();
    // The header reader takes a path, not bytes in memory, so the module has to go through a real
    // file.
    ASSERT_TRUE(write_med_file(path, mix_design(GetParam())));
    med_mix_info info;
    ASSERT_EQ(probe_med_mix(widen(path).c_str(), &info), load_ok);
    EXPECT_EQ(info.mmd_version, GetParam() == med_format_mmd2 ? 2 : 3);
    EXPECT_EQ(info.echo_type, 1);           // tag 1 replaces the song structure's 2
    EXPECT_EQ(info.echo_depth, 5);
    EXPECT_EQ(info.echo_length, 500);
    EXPECT_EQ(info.stereo_separation, -2);  // tag 4's lowest byte, 0xFE
    EXPECT_EQ(info.free_pan, 0);
    EXPECT_EQ(info.has_track_pans, 1);
    fs::remove_all(folder);
}

TEST_P(mix_fields, track_pans_reach_libxmps_channels)
{
    const libxmp_facts facts = load_libxmp_facts(write_med_module(mix_design(GetParam())));
    ASSERT_EQ(facts.load_result, 0);
    // Pans from -16 to 16 are scaled by 8 around libxmp's centre of 0x80: 4 becomes 128 + 32 =
    // 160. The right end would be 256, one more than fits, so it is held at 255, while the left
    // end reaches 0 exactly.
    EXPECT_EQ(facts.channel_pans, (std::vector<int>{0x80 - 128, 0x80 + 127, 0x80 + 32, 0x80 - 32}));
}

TEST_P(mix_fields, without_tags_or_pans_their_positions_are_zero)
{
    med_module_design design;
    design.format = GetParam();
    const std::vector<uint8_t> module = write_med_module(design);
    const med_layout layout = med_module_layout(module);
    ASSERT_NE(layout.expansion_offset, 0u);
    EXPECT_EQ(get_be32(module, layout.expansion_offset + 72), 0u);
    EXPECT_EQ(get_be32(module, layout.song_offset + 524), 0u);
    // The contrast to mix_design, which clears this word: a design that says nothing about flags
    // still has the bit set.
    EXPECT_EQ(get_be32(module, layout.song_offset + 528), 2u);  // free pan by default
    EXPECT_EQ(layout.mix_tags_offset, 0u);
    EXPECT_EQ(layout.track_pans_offset, 0u);
}

// Limited to MMD2 and MMD3, the formats whose song structure has these mix fields.
INSTANTIATE_TEST_SUITE_P(mmd2_up, mix_fields, ::testing::Values(med_format_mmd2, med_format_mmd3),
                         [](const ::testing::TestParamInfo<med_format>& info) { return format_text(info.param); });

// Real OctaMED files agree with the offsets the writer uses.
TEST(real_files, mix_fields_and_song_names_sit_where_the_writer_puts_them)
{
    const std::string folder = std::string(VELLOQ_CORPUS_DIR) + "/med";
    const std::vector<uint8_t> extsample = read_file_bytes(folder + "/extsample.mmd2");
    const std::vector<uint8_t> ss2 = read_file_bytes(folder + "/ss2defpitch.med");
    // The corpus is optional: without either file the test is reported as skipped, not failed. An
    // empty or unreadable file counts as missing too.
    if (extsample.empty() || ss2.empty()) GTEST_SKIP() << "corpus not found at " << folder;

    // extsample.mmd2: echo depth 2, length 150, a track-pan table, free pan.
    med_layout layout = med_module_layout(extsample);
    ASSERT_NE(layout.song_offset, 0u);
    EXPECT_EQ(extsample[layout.song_offset + 536], 0);
    EXPECT_EQ(extsample[layout.song_offset + 537], 2);
    EXPECT_EQ(get_be16(extsample, layout.song_offset + 538), 150);
    EXPECT_NE(layout.track_pans_offset, 0u);
    // Only the free-pan bit is tested, since a real file may have other flags set in the same
    // word.
    EXPECT_EQ(get_be32(extsample, layout.song_offset + 528) & 2u, 2u);
    // The expansion's song name is what libxmp reports as the name.
    const libxmp_facts facts = load_libxmp_facts(extsample);
    ASSERT_EQ(facts.load_result, 0);
    ASSERT_NE(layout.song_name_offset, 0u);
    // Reads up to the first 0 byte, so the stored name must be terminated. The match also relies
    // on a name of printable characters, because libxmp replaces others with spaces.
    EXPECT_EQ(std::string((const char*)&extsample[layout.song_name_offset]), facts.name);

    // ss2defpitch.med: flags word with the free-pan bit clear.
    layout = med_module_layout(ss2);
    ASSERT_NE(layout.song_offset, 0u);
    EXPECT_EQ(get_be32(ss2, layout.song_offset + 528) & 2u, 0u);
}

// The generated instruments.
TEST(instruments, waveforms_have_their_shape_and_are_repeatable)
{
    med_instrument square;
    // With 32 samples per cycle, a square is high for indexes 0 to 15 and low for 16 to 31, and
    // index 32 begins the next cycle.
    square.cycle_length = 32;
    const std::vector<uint8_t> data = med_instrument_sample(square);
    ASSERT_EQ(data.size(), 32u * 64);  // 64 cycles by default
    EXPECT_EQ((int8_t)data[0], 127);
    EXPECT_EQ((int8_t)data[15], 127);
    EXPECT_EQ((int8_t)data[16], -127);
    EXPECT_EQ((int8_t)data[32], 127);
    // Generating the same instrument twice must give the same bytes; the comparison with the
    // committed demo file depends on this.
    EXPECT_EQ(data, med_instrument_sample(square));

    med_instrument sine = square;
    sine.waveform = med_wave_sine;
    // Half amplitude scales the peak of 127 to 63.5, which is stored as 63. In a 32-sample cycle
    // the positive peak is at sample 8 and the negative one at sample 24.
    sine.amplitude = 50;
    const std::vector<uint8_t> wave = med_instrument_sample(sine);
    EXPECT_EQ((int8_t)wave[0], 0);
    EXPECT_EQ((int8_t)wave[8], 63);  // a quarter cycle: the peak at half scale
    EXPECT_EQ((int8_t)wave[24], -63);

    med_instrument saw = square;
    saw.waveform = med_wave_saw;
    const std::vector<uint8_t> ramp = med_instrument_sample(saw);
    // Stops at the end of the first cycle, because the ramp falls back to its low end at sample
    // 32.
    for (int i = 1; i < 32; i++) EXPECT_GT((int8_t)ramp[i], (int8_t)ramp[i - 1]) << i;

    med_instrument noise = square;
    noise.waveform = med_wave_noise;
    // An explicit length replaces the one worked out from cycles and cycle length.
    noise.length = 1001;
    noise.fade = true;
    const std::vector<uint8_t> hiss = med_instrument_sample(noise);
    EXPECT_EQ(hiss.size(), 1002u);  // rounded up to even
    noise.seed = 2;
    // Another seed must give other noise; otherwise the seed would have no effect and instruments
    // meant to differ would sound alike.
    EXPECT_NE(hiss, med_instrument_sample(noise));
    EXPECT_LE(abs((int8_t)hiss.back()), 1);  // faded out
}

// A MIDI key, the format it is converted for and the frequency it should sound at.
struct pitch_case {
    med_format format;
    int midi_key;
    double hz;
};

void PrintTo(const pitch_case& c, std::ostream* out) { *out << format_text(c.format) << " key " << c.midi_key; }

class pitch : public ::testing::TestWithParam<pitch_case> {};

TEST_P(pitch, med_note_gives_the_asked_pitch)
{
    const pitch_case& c = GetParam();
    med_module_design design;
    design.format = c.format;
    med_cell cell;
    cell.note = med_note(c.format, c.midi_key);
    cell.instrument = 1;
    // Note 0 means no note, so a key outside the format's range is caught here and not as a
    // puzzling frequency of 0.
    ASSERT_NE(cell.note, 0);
    // One song with a single cell, which is row 0 of track 0. The vector may be shorter than the
    // song; the note then sounds undisturbed while it is measured.
    design.song_notes = {{cell}};
    // Two percent is well under the 6 percent between semitones. At 440 Hz the limit is 8.8 Hz,
    // while the neighbouring keys are about 25 Hz away, so a note that is one key off fails.
    EXPECT_NEAR(rendered_frequency(write_med_module(design)), c.hz, c.hz * 0.02);
}

// Keys 48 and 83 are the lowest and highest that the older note range holds, and key 40 is
// reachable only with the wider range of MMD3.
INSTANTIATE_TEST_SUITE_P(cases, pitch,
                         ::testing::Values(pitch_case{med_format_mmd0, 69, 440}, pitch_case{med_format_mmd1, 48, 130.8},
                                           pitch_case{med_format_mmd2, 83, 987.8}, pitch_case{med_format_mmd3, 69, 440},
                                           pitch_case{med_format_mmd3, 40, 82.4}, pitch_case{med_format_med3, 60, 261.6}),
                         [](const ::testing::TestParamInfo<pitch_case>& info) {
                             return format_text(info.param.format) + "_key" + std::to_string(info.param.midi_key);
                         });

TEST(pitch_range, notes_outside_a_formats_range_are_zero)
{
    EXPECT_EQ(med_note(med_format_mmd0, 47), 0);
    EXPECT_EQ(med_note(med_format_mmd0, 84), 0);
    // Note numbers start at 1 for the lowest key, so MMD0 maps key 48 to 1. MMD3 starts an octave
    // lower and with a different base, mapping key 36 to 13, so a note made for one format must
    // not be used in the other.
    EXPECT_EQ(med_note(med_format_mmd0, 48), 1);
    EXPECT_EQ(med_note(med_format_mmd3, 35), 0);
    EXPECT_EQ(med_note(med_format_mmd3, 36), 13);
    EXPECT_EQ(med_note(med_format_med4, 60), 0);
}

// The old MED formats.
struct magic_case {
    med_format format;
    const char* magic;
};

void PrintTo(const magic_case& c, std::ostream* out) { *out << format_text(c.format); }

// Covers all seven formats, including those that libxmp isn't asked to load elsewhere.
class magic : public ::testing::TestWithParam<magic_case> {};

TEST_P(magic, each_format_starts_with_its_magic)
{
    med_module_design design;
    design.format = GetParam().format;
    const std::vector<uint8_t> module = write_med_module(design);
    // Guards the comparison below, which reads four bytes whatever the size of the module.
    ASSERT_GE(module.size(), 4u);
    // The fourth byte of the old formats is a raw version number, not a digit, so the bytes are
    // compared as memory and not as text.
    EXPECT_EQ(memcmp(module.data(), GetParam().magic, 4), 0);
}

INSTANTIATE_TEST_SUITE_P(cases, magic,
                         ::testing::Values(magic_case{med_format_med2, "MED\x02"}, magic_case{med_format_med3, "MED\x03"},
                                           magic_case{med_format_med4, "MED\x04"}, magic_case{med_format_mmd0, "MMD0"},
                                           magic_case{med_format_mmd1, "MMD1"}, magic_case{med_format_mmd2, "MMD2"},
                                           magic_case{med_format_mmd3, "MMD3"}),
                         [](const ::testing::TestParamInfo<magic_case>& info) { return format_text(info.param.format); });

TEST(old_formats, med3_and_med4_load_as_themselves)
{
    med_module_design design;
    design.format = med_format_med3;
    design.instrument_name = "flute";
    std::vector<uint8_t> module = write_med_module(design);
    libxmp_facts facts = load_libxmp_facts(module);
    ASSERT_EQ(facts.load_result, 0);
    EXPECT_EQ(facts.type, "MED 2.00 MED3");
    EXPECT_GT(rendered_peak(module, 0, 22050), 2000);

    design.format = med_format_med4;
    // The same design is written again with only the format changed, so the two formats are
    // compared on equal content.
    facts = load_libxmp_facts(write_med_module(design));
    ASSERT_EQ(facts.load_result, 0);
    EXPECT_EQ(facts.type, "MED 2.10 MED4");
    EXPECT_EQ(facts.instruments, 1);
}

// Loads a MED 1.12 module from its folder with the given instrument path; -1 when it fails.
int external_sample_length(const fs::path& module_path, const std::string& instrument_path, bool skip_samples, int* peak)
{
    xmp_context context = xmp_create_context();
    // Both this flag and the instrument path must be set before loading, because libxmp reads the
    // external samples during the load.
    xmp_set_player(context, XMP_PLAYER_SMPCTL, skip_samples ? XMP_SMPCTL_SKIP : 0);
    xmp_set_instrument_path(context, instrument_path.c_str());
    // Stays -1 only if the module itself doesn't load. A module that loads but whose sample file
    // isn't found gives 0, and the tests rely on that difference.
    int length = -1;
    FILE* file = fopen(module_path.string().c_str(), "rb");
    if (file && xmp_load_module_from_file(context, file, 0) == 0) {
        xmp_module_info info;
        xmp_get_module_info(context, &info);
        length = info.mod->xxs[0].len;
        EXPECT_EQ(info.mod->xxi[0].nsm, length > 0 ? 1 : 0);
        EXPECT_STREQ(info.mod->type, "MED 1.12 MED2");
        // Callers that skip the samples pass a null peak, since there is no sample data to listen
        // to then.
        if (peak && xmp_start_player(context, 44100, 0) == 0) {
            std::vector<int16_t> block(576 * 2);
            *peak = 0;
            // Forty blocks of 576 frames are 23040 frames, a little over half a second at 44100
            // Hz.
            for (int i = 0; i < 40; i++) {
                xmp_play_buffer(context, block.data(), (int)(block.size() * sizeof(int16_t)), 0);
                for (int16_t s : block) *peak = abs(s) > *peak ? abs(s) : *peak;
            }
            xmp_end_player(context);
        }
    }
    // libxmp leaves a FILE passed in by the caller open, so it is closed here, whether or not the
    // load succeeded.
    if (file) fclose(file);
    xmp_free_context(context);
    return length;
}

TEST(old_formats, med2_samples_are_found_by_name_in_the_instrument_path)
{
    const fs::path folder = fresh_folder("med2");
    const fs::path elsewhere = fresh_folder("med2_elsewhere");
    med_module_design design;
    design.instrument_name = "Flute.Sample";
    ASSERT_TRUE(write_med2_with_instruments(folder.string(), "tune.med", design));
    // The expected size comes from the same generator the writer uses, so the test keeps working
    // if the default instrument changes.
    const size_t sample_size = med_instrument_sample(med_design_instruments(design)[0]).size();
    ASSERT_EQ(fs::file_size(folder / "Flute.Sample"), sample_size);

    int peak = 0;
    // Even with sample data skipped, libxmp reports the length, which it takes from the sample
    // file. The next call loads the data for real and checks that it is audible.
    EXPECT_EQ(external_sample_length(folder / "tune.med", folder.string(), true, nullptr), (int)sample_size);
    EXPECT_EQ(external_sample_length(folder / "tune.med", folder.string(), false, &peak), (int)sample_size);
    EXPECT_GT(peak, 2000);
    // An existing but empty folder: the module still loads and only the sample is missing, hence 0
    // and not -1.
    EXPECT_EQ(external_sample_length(folder / "tune.med", elsewhere.string(), true, nullptr), 0);

    const fs::path bare = fresh_folder("med2_bare");
    // The last argument leaves out the sample files, so the module names an instrument that isn't
    // there.
    ASSERT_TRUE(write_med2_with_instruments(bare.string(), "tune.med", design, false));
    EXPECT_FALSE(fs::exists(bare / "Flute.Sample"));
    EXPECT_EQ(external_sample_length(bare / "tune.med", bare.string(), true, nullptr), 0);
    fs::remove_all(folder);
    fs::remove_all(elsewhere);
    fs::remove_all(bare);
}

// Modules that are not MED.
TEST(other_modules, protracker_loads_as_another_format_and_plays)
{
    const std::vector<uint8_t> module = write_protracker_module("not med", 2);
    const libxmp_facts facts = load_libxmp_facts(module);
    ASSERT_EQ(facts.load_result, 0);
    // Two checks are needed because libxmp's names for the MED family don't all begin with "MED";
    // the demo, for one, is reported as "OctaMED Soundstudio MMD3".
    EXPECT_NE(facts.type.compare(0, 3, "MED"), 0) << facts.type;
    EXPECT_EQ(facts.type.find("OctaMED"), std::string::npos);
    EXPECT_EQ(facts.type.find("Soundstudio"), std::string::npos);
    EXPECT_EQ(facts.name, "not med");
    EXPECT_EQ(facts.channels, 4);
    EXPECT_EQ(facts.orders, 2);
    EXPECT_GT(rendered_peak(module, 0, 22050), 2000);
}

TEST(other_modules, random_bytes_are_no_module_to_libxmp)
{
    std::vector<uint8_t> noise(4096);
    // A fixed start value gives the same bytes on each run, so the result can't change by chance.
    // The multiplication wraps at 32 bits as unsigned arithmetic does, and the top byte is used
    // because the low bits of such a generator repeat quickly.
    uint32_t state = 12345;
    for (uint8_t& b : noise) {
        state = state * 1664525u + 1013904223u;
        b = (uint8_t)(state >> 24);
    }
    EXPECT_NE(load_libxmp_facts(noise).load_result, 0);
}

// Layout and damage helpers.
TEST(damage, truncation_and_patches_change_only_what_they_say)
{
    const std::vector<uint8_t> module = write_med_module(med_module_design{});
    const std::vector<uint8_t> cut = truncate_module(module, 100);
    ASSERT_EQ(cut.size(), 100u);
    EXPECT_TRUE(std::equal(cut.begin(), cut.end(), module.begin()));
    // Cutting can't lengthen a module: a size beyond its end returns it unchanged, not padded.
    EXPECT_EQ(truncate_module(module, module.size() + 10), module);

    const std::vector<uint8_t> patched = patch_be32(module, 32, 0x01020304);
    ASSERT_EQ(patched.size(), module.size());
    for (size_t i = 0; i < module.size(); i++) {
        // Bytes 32 to 35 are the patched word; every other byte must be the same as before.
        if (i < 32 || i >= 36) {
            ASSERT_EQ(patched[i], module[i]) << i;
        }
    }
    EXPECT_EQ(get_be32(patched, 32), 0x01020304u);

    const std::vector<uint8_t> far = point_beyond_end(module, 8);
    // The pointer lands 4096 bytes past the end of the module, so it can't refer to anything
    // inside it.
    EXPECT_EQ(get_be32(far, 8), module.size() + 4096);
    EXPECT_EQ(med_module_layout(far).song_offset, 0u);  // beyond the end counts as absent
}

TEST(damage, layout_of_what_is_not_mmd_is_empty)
{
    med_module_design design;
    design.format = med_format_med3;
    const std::vector<uint8_t> med3 = write_med_module(design);
    const med_layout layout = med_module_layout(med3);
    // The file size is filled in for any input, while the offsets stay 0 when the data isn't MMD.
    EXPECT_EQ(layout.file_size, med3.size());
    EXPECT_EQ(layout.song_offset, 0u);
    EXPECT_EQ(layout.expansion_offset, 0u);
    // One byte short of the 52-byte MMD header. The magic and the pointers are still there, but a
    // partial header isn't interpreted.
    EXPECT_EQ(med_module_layout(truncate_module(write_med_module(med_module_design{}), 51)).song_offset, 0u);
}

// The demo module.
TEST(demo, committed_file_is_what_the_writer_writes_now)
{
    // The path comes from the build, and the file must be readable: unlike the corpus, a missing
    // demo is a failure and not a skip.
    const std::vector<uint8_t> committed = read_file_bytes(VELLOQ_DEMO_FILE);
    ASSERT_FALSE(committed.empty()) << VELLOQ_DEMO_FILE;
    // A byte for byte comparison, so a change to the writer, the generators or the demo design
    // makes it fail until the file is written again. Comparing inside EXPECT_TRUE keeps the
    // failure message to the hint, without a dump of both byte lists.
    EXPECT_TRUE(committed == write_med_module(quaverly_demo_design()))
        << "regenerate it: velloq_make_demo demo/quaverly-demo.mmd3";
}

TEST(demo, libxmp_plays_its_three_songs)
{
    const std::vector<uint8_t> module = read_file_bytes(VELLOQ_DEMO_FILE);
    const libxmp_facts facts = load_libxmp_facts(module);
    ASSERT_EQ(facts.load_result, 0);
    EXPECT_EQ(facts.name, "Quaverly demo");
    EXPECT_EQ(facts.type, "OctaMED Soundstudio MMD3");
    // The annotation is taken from the design rather than repeated here, so this also confirms
    // that the file and the design belong together.
    EXPECT_EQ(facts.comment, quaverly_demo_design().annotation);
    ASSERT_EQ(facts.durations.size(), 3u);
    int total = 0;
    for (int song = 0; song < 3; song++) {
        // Each song must last a whole number of bars: its bar count times the length of one bar in
        // ms.
        EXPECT_EQ(facts.durations[(size_t)song], quaverly_demo_song_bars[song] * quaverly_demo_bar_ms);
        EXPECT_GT(rendered_peak(module, song, 44100), 4000) << "song " << song;
        total += facts.durations[(size_t)song];
    }
    // Keeps the whole demo between 20 and 40 seconds, so adding bars to one song may mean
    // shortening another.
    EXPECT_GE(total, 20000);
    EXPECT_LE(total, 40000);
}

TEST(demo, asks_for_an_echo_and_a_stereo_separation)
{
    med_mix_info info;
    // Read by the project's own header reader, not libxmp, and from the committed file, so these
    // are the settings a player of the demo would see.
    ASSERT_EQ(probe_med_mix(widen(VELLOQ_DEMO_FILE).c_str(), &info), load_ok);
    EXPECT_EQ(info.mmd_version, 3);
    EXPECT_EQ(info.echo_type, 1);
    EXPECT_EQ(info.echo_depth, 3);
    EXPECT_EQ(info.echo_length, 240);
    EXPECT_EQ(info.stereo_separation, 2);
    EXPECT_EQ(info.free_pan, 1);
    EXPECT_EQ(info.has_track_pans, 1);
}

}  // namespace
