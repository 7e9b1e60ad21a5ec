// The four-byte claim and the MMD2/MMD3 mix-settings probe.
#include <gtest/gtest.h>

#include <stdio.h>

#include <string>
#include <vector>

#include "module/med_header.h"
#include "platform/platform.h"
#include "support/med_writer.h"
#include "support/test_folder.h"

namespace fs = std::filesystem;

namespace {

// Gives each test a folder of its own on disk. A test turns bytes or a module plan into a file
// there, and the helpers hand back the UTF-16 path that recognize_file and probe_med_mix take.
struct MedHeader : ::testing::Test {
    fs::path folder;
    void SetUp() override
    {
        // A fatal failure here skips the test body, but GoogleTest still runs TearDown, so
        // remove_test_folder can then be given an empty path.
        folder = make_test_folder("header");
        ASSERT_FALSE(folder.empty());
    }
    void TearDown() override { remove_test_folder(folder); }

    // A fatal ASSERT_ cannot be used in a function that returns a value, so a failed write is
    // reported and the path is returned all the same. Loops that reuse one name rely on each write
    // replacing the file before it.
    std::u16string bytes_file(const char* name, const std::vector<uint8_t>& bytes)
    {
        fs::path file = folder / name;
        EXPECT_TRUE(write_bytes_file(writer_path(file), bytes));
        return u16_path(file);
    }
    std::u16string module_file(const char* name, const med_module_design& plan)
    {
        fs::path file = folder / name;
        EXPECT_TRUE(write_med_file(writer_path(file), plan));
        return u16_path(file);
    }
};

// The count is given because strlen would stop at a zero byte. It must not exceed the literal's
// length, or the copy reads past its end.
std::vector<uint8_t> bytes_of(const char* text, size_t count)
{
    return std::vector<uint8_t>(text, text + count);
}

// The order is echo type, depth, length, separation, free pan, track pans, version. Free pan is
// the one field that starts at 1; version 0 stands for a file not probed as MMD2 or MMD3.
med_mix_info defaults()
{
    return med_mix_info{0, 0, 0, 0, 1, 0, 0};
}

// Fields are compared one by one without stopping, so a failure names each field that differs. The
// lines reported lie in this helper, so looping callers add a trace to tell their cases apart.
void expect_mix(const med_mix_info& got, const med_mix_info& want)
{
    EXPECT_EQ(got.echo_type, want.echo_type);
    EXPECT_EQ(got.echo_depth, want.echo_depth);
    EXPECT_EQ(got.echo_length, want.echo_length);
    EXPECT_EQ(got.stereo_separation, want.stereo_separation);
    EXPECT_EQ(got.free_pan, want.free_pan);
    EXPECT_EQ(got.has_track_pans, want.has_track_pans);
    EXPECT_EQ(got.mmd_version, want.mmd_version);
}

}  // namespace

TEST(ReadBe32, MostSignificantByteFirst)
{
    // Four different bytes expose any wrong order: read from the other end they would give
    // 0x04030201. The second array has its top bit set and must stay a large unsigned value.
    const unsigned char a[4] = {0x01, 0x02, 0x03, 0x04};
    const unsigned char b[4] = {0xFF, 0xFF, 0xFF, 0xFE};
    EXPECT_EQ(read_be32(a), 0x01020304u);
    EXPECT_EQ(read_be32(b), 0xFFFFFFFEu);
}

// The last byte after "MED" is a number from 2 to 4, not a digit character: "MED3" ends in 0x33
// and is turned down. Letters must match in case, both in the prefix and in the final 'C' of
// "MMDC".
TEST(IsMedMagic, ExactBytesWithCase)
{
    struct magic_case {
        const char* bytes;
        int claimed;
    } cases[] = {
        {"MMD0", 1}, {"MMD1", 1}, {"MMD2", 1}, {"MMD3", 1}, {"MMDC", 1},
        {"MED\x02", 1}, {"MED\x03", 1}, {"MED\x04", 1},
        {"MED\x01", 0}, {"MED\x05", 0}, {"MED3", 0}, {"med\x03", 0}, {"mmd0", 0},
        {"MMD4", 0}, {"MMDc", 0}, {"M.K.", 0}, {"\0\0\0\0", 0},
    };
    for (const magic_case& c : cases)
        EXPECT_EQ(is_med_magic((const unsigned char*)c.bytes), c.claimed) << c.bytes;
}

// Three bytes are too few even when they match so far, and four are enough with nothing after
// them. An empty file gives 0 rather than an error.
TEST_F(MedHeader, RecognitionByFirstFourBytes)
{
    struct file_case {
        const char* name;
        std::vector<uint8_t> bytes;
        int claimed;
    } cases[] = {
        {"three.med", bytes_of("MMD", 3), 0},
        {"four.med", bytes_of("MMD1", 4), 1},
        {"longer.bin", bytes_of("MMD0 and then more", 18), 1},
        {"med-byte-3.med", bytes_of("MED\x03", 4), 1},
        {"med-digit-3.med", bytes_of("MED3", 4), 0},
        {"lower.med", bytes_of("med\x03", 4), 0},
        {"med-byte-5.med", bytes_of("MED\x05", 4), 0},
        {"empty.med", {}, 0},
        {"packed.txt", bytes_of("MMDC....", 8), 1},  // the name does not matter, the bytes do
    };
    for (const file_case& c : cases) {
        std::u16string path = bytes_file(c.name, c.bytes);
        EXPECT_EQ(recognize_file(path.c_str()), c.claimed) << c.name;
    }
}

TEST_F(MedHeader, RecognitionOfWrittenModules)
{
    for (med_format format : {med_format_med2, med_format_med3, med_format_med4, med_format_mmd0, med_format_mmd1,
                              med_format_mmd2, med_format_mmd3}) {
        med_module_design plan;
        plan.format = format;
        // The format's number goes into the name, so each format gets its own file and a failure
        // can be matched to it.
        std::u16string path = module_file(("m" + std::to_string((int)format) + ".med").c_str(), plan);
        EXPECT_EQ(recognize_file(path.c_str()), 1) << (int)format;
    }
}

// A path that cannot be read gives the same 0 as a file of another kind; callers cannot tell the
// two apart from the result.
TEST_F(MedHeader, RecognitionFailsQuietly)
{
    EXPECT_EQ(recognize_file(nullptr), 0);
    EXPECT_EQ(recognize_file(u""), 0);
    EXPECT_EQ(recognize_file(u16_path(folder / "missing.med").c_str()), 0);
    EXPECT_EQ(recognize_file(u16_path(folder).c_str()), 0);  // a folder is not a module
}

TEST_F(MedHeader, AddressWithSchemeIsNeverOpened)
{
    // This alone proves little, since a path that does not open also gives 0. The block below puts
    // a real file behind such an address.
    EXPECT_EQ(recognize_file(u"http://example.invalid/tune.med"), 0);

    // Where the file system lets "x:" be a folder name, "x://tune.med" names a real module
    // that opens; the recognition still refuses it for the "://".
    std::error_code error;
    fs::path scheme_folder = folder / "x:";
    // The overload with an error code does not throw, so a file system that refuses the colon
    // skips this part instead of failing the test.
    if (fs::create_directory(scheme_folder, error) && !error) {
        ASSERT_TRUE(write_bytes_file(writer_path(scheme_folder / "tune.med"), bytes_of("MMD1", 4)));
        // Joined as text to keep the doubled slash, which the "://" check needs. File systems that
        // treat repeated slashes as one still reach tune.med.
        std::u16string path = u16_path(folder) + u"/x://tune.med";
        FILE* file = nullptr;
        ASSERT_EQ(platform_open_read(path.c_str(), &file), platform_ok) << "the fixture is reachable under its address";
        fclose(file);
        EXPECT_EQ(recognize_file(path.c_str()), 0);
    }
}

TEST_F(MedHeader, ProbeFailsWithoutHeader)
{
    // Left unset on purpose of the check: the probe has to fill in the defaults itself even when
    // it gets no path.
    med_mix_info info;
    EXPECT_EQ(probe_med_mix(nullptr, &info), load_not_opened);
    expect_mix(info, defaults());

    // Nines differ from every default, so a field the failing probe left untouched would show up.
    info = med_mix_info{9, 9, 9, 9, 9, 9, 9};
    std::u16string missing = u16_path(folder / "missing.mmd2");
    EXPECT_EQ(probe_med_mix(missing.c_str(), &info), load_not_opened);
    expect_mix(info, defaults());

    med_module_design plan;
    plan.format = med_format_mmd2;
    plan.echo_type = 1;
    plan.echo_depth = 3;
    // Forty bytes keep the MMD2 mark but cut the header short. The file opens, so the result is
    // load_not_med, not load_not_opened, and the plan's echo values must not appear.
    std::u16string short_file = bytes_file("short.mmd2", truncate_module(write_med_module(plan), 40));
    info = med_mix_info{9, 9, 9, 9, 9, 9, 9};
    EXPECT_EQ(probe_med_mix(short_file.c_str(), &info), load_not_med);
    expect_mix(info, defaults());

    // With nowhere to write the result, the answer is load_not_opened, although this same file has
    // just been opened.
    EXPECT_EQ(probe_med_mix(short_file.c_str(), nullptr), load_not_opened);
}

TEST_F(MedHeader, ProbeLeavesOtherFormatsAtDefaults)
{
    // Mix fields are set in the plan but only MMD2 and MMD3 files are read beyond the header.
    med_module_design plan;
    // Each value set here differs from its default, flags 0 included, since that clears free pan.
    // Reading any of them from these older formats would therefore be noticed.
    plan.echo_type = 2;
    plan.echo_depth = 5;
    plan.echo_length = 300;
    plan.stereo_separation = -3;
    plan.song_flags = 0;
    plan.track_pans = true;
    for (med_format format : {med_format_med2, med_format_med3, med_format_med4, med_format_mmd0, med_format_mmd1}) {
        plan.format = format;
        std::u16string path = module_file(("other" + std::to_string((int)format) + ".med").c_str(), plan);
        med_mix_info info;
        EXPECT_EQ(probe_med_mix(path.c_str(), &info), load_ok) << (int)format;
        expect_mix(info, defaults());
    }
    plan.format = med_format_mmd1;
    std::vector<uint8_t> packed = write_med_module(plan);
    // Turns the mark "MMD1" into "MMDC" while the rest stays an ordinary module. The probe accepts
    // it on the header and reads no mix values.
    packed[3] = 'C';
    std::u16string path = bytes_file("packed.mmdc", packed);
    med_mix_info info;
    EXPECT_EQ(probe_med_mix(path.c_str(), &info), load_ok);
    expect_mix(info, defaults());
}

TEST_F(MedHeader, ProbeReadsSongStructureAndTagList)
{
    struct probe_case {
        const char* what;
        med_format format;
        // Types 1 and 2 are kept and others become 0, while depth and length are still reported:
        // type 3 with depth 4 and length 100 gives 0, 4, 100.
        uint8_t echo_type, echo_depth;
        uint16_t echo_length;
        int8_t separation;
        // Bit 0x02 alone decides free pan: 0xFFFFFFFD has every other bit set and still gives 0.
        uint32_t flags;
        bool track_pans;
        // Pairs of tag and value, applied in order over the song's values: 1 is type, 2 length, 3
        // depth, 4 separation. Bits 29 and 30 are dropped from the tag, so 0x40000003 acts as 3.
        // For tag 4, 0x1FE is cut to 0xFE and read as -2.
        std::vector<med_mix_tag> tags;
        med_mix_info want;
    } cases[] = {
        {"plain MMD2", med_format_mmd2, 0, 0, 0, 0, 0x02, false, {}, {0, 0, 0, 0, 1, 0, 2}},
        {"plain MMD3", med_format_mmd3, 0, 0, 0, 0, 0x02, false, {}, {0, 0, 0, 0, 1, 0, 3}},
        {"echo type 3 is no echo", med_format_mmd3, 3, 4, 100, 0, 0x02, false, {}, {0, 4, 100, 0, 1, 0, 3}},
        {"echo type 2", med_format_mmd2, 2, 4, 100, 0, 0x02, false, {}, {2, 4, 100, 0, 1, 0, 2}},
        {"length 0x01F4, separation 0xFC", med_format_mmd2, 1, 6, 500, -4, 0x02, false, {}, {1, 6, 500, -4, 1, 0, 2}},
        {"free-pan bit clear", med_format_mmd3, 0, 0, 0, 0, 0x00, false, {}, {0, 0, 0, 0, 0, 0, 3}},
        {"other flag bits only", med_format_mmd3, 0, 0, 0, 0, 0xFFFFFFFD, false, {}, {0, 0, 0, 0, 0, 0, 3}},
        {"track pans", med_format_mmd2, 0, 0, 0, 0, 0x02, true, {}, {0, 0, 0, 0, 1, 1, 2}},
        {"tags replace song values", med_format_mmd3, 1, 2, 30, 1, 0x02, false,
         {{1, 2}, {2, 700}, {3, 9}, {4, 0xFD}}, {2, 9, 700, -3, 1, 0, 3}},
        {"bit 31 skips the entry", med_format_mmd2, 1, 0, 0, 0, 0x02, false, {{0x80000001u, 2}}, {1, 0, 0, 0, 1, 0, 2}},
        {"bits 29 and 30 are ignored", med_format_mmd2, 0, 0, 0, 0, 0x02, false,
         {{0x20000001u, 2}, {0x40000003u, 7}}, {2, 7, 0, 0, 1, 0, 2}},
        {"tag 4 takes the lowest byte, signed", med_format_mmd2, 0, 0, 0, 0, 0x02, false, {{4, 0x1FE}}, {0, 0, 0, -2, 1, 0, 2}},
        {"tags 1-3 take the whole word", med_format_mmd2, 0, 0, 0, 0, 0x02, false,
         {{2, 0x12345}, {3, 0x10002}}, {0, 0x10002, 0x12345, 0, 1, 0, 2}},
        {"echo type 5 from a tag is no echo", med_format_mmd2, 2, 0, 0, 0, 0x02, false, {{1, 5}}, {0, 0, 0, 0, 1, 0, 2}},
        {"a later entry wins", med_format_mmd2, 0, 0, 0, 0, 0x02, false, {{3, 1}, {3, 2}, {3, 3}}, {0, 3, 0, 0, 1, 0, 2}},
        {"tag 0 ends the list", med_format_mmd2, 0, 0, 0, 0, 0x02, false, {{3, 1}, {0, 0}, {3, 8}}, {0, 1, 0, 0, 1, 0, 2}},
        {"unknown tags are ignored", med_format_mmd3, 0, 0, 0, 0, 0x02, false, {{5, 1}, {0x1FFFFFFF, 1}}, {0, 0, 0, 0, 1, 0, 3}},
    };
    for (const probe_case& c : cases) {
        med_module_design plan;
        plan.format = c.format;
        plan.echo_type = c.echo_type;
        plan.echo_depth = c.echo_depth;
        plan.echo_length = c.echo_length;
        plan.stereo_separation = c.separation;
        plan.song_flags = c.flags;
        plan.track_pans = c.track_pans;
        plan.mix_tags = c.tags;
        std::u16string path = module_file("probe.mmd", plan);
        med_mix_info info;
        SCOPED_TRACE(c.what);
        EXPECT_EQ(probe_med_mix(path.c_str(), &info), load_ok);
        expect_mix(info, c.want);
    }
}

TEST_F(MedHeader, ProbeReadsOnlyThirtyTwoTags)
{
    med_module_design plan;
    plan.format = med_format_mmd2;
    // Entries 1 to 32 carry their own number and the last eight carry 999. As a later entry wins,
    // depth 32 shows that reading stopped exactly there; going on would leave 999.
    for (uint32_t i = 0; i < 40; i++) plan.mix_tags.push_back({3, i < 32 ? i + 1 : 999});
    std::u16string path = module_file("forty.mmd2", plan);
    med_mix_info info;
    EXPECT_EQ(probe_med_mix(path.c_str(), &info), load_ok);
    EXPECT_EQ(info.echo_depth, 32);

    // Skipped entries count toward the 32.
    plan.mix_tags.clear();
    // With 31 skipped entries, depth 7 is the 32nd and depth 8 the 33rd. If skipped entries were
    // not counted, the result would be 8.
    for (int i = 0; i < 31; i++) plan.mix_tags.push_back({0x80000003u, 50});
    plan.mix_tags.push_back({3, 7});
    plan.mix_tags.push_back({3, 8});
    path = module_file("skipped.mmd2", plan);
    EXPECT_EQ(probe_med_mix(path.c_str(), &info), load_ok);
    EXPECT_EQ(info.echo_depth, 7);
}

TEST_F(MedHeader, ProbeStopsWhereTheFileEnds)
{
    med_module_design plan;
    plan.format = med_format_mmd3;
    plan.echo_type = 2;
    plan.echo_depth = 5;
    plan.echo_length = 200;
    plan.stereo_separation = 2;
    plan.song_flags = 0;
    plan.track_pans = true;
    // The tag's depth of 7 differs from the song's 5, so the depth alone tells whether the tag
    // list was reached.
    plan.mix_tags = {{3, 7}};
    std::vector<uint8_t> module = write_med_module(plan);
    med_layout layout = med_module_layout(module);
    // A zero offset would make the patches and cuts below hit the start of the file and test some
    // other damage.
    ASSERT_NE(layout.expansion_offset, 0u);
    ASSERT_NE(layout.mix_tags_offset, 0u);
    // What remains when the song structure is read but the tag list is not: depth stays 5.
    const med_mix_info song_values = {2, 5, 200, 2, 0, 1, 3};

    struct damage_case {
        const char* what;
        std::vector<uint8_t> bytes;
        // Damage costs only what lies behind it. A cut at 526 loses the track pans and all that
        // follows; at 540 the track pans survive but flags and echo stay at defaults. In the
        // wrapping case the position is 0xFFFFFDF4, and adding 524 gives 0 in 32 bits, which must
        // not be taken for a place in the file.
        med_mix_info want;
    } cases[] = {
        {"song structure beyond the end", patch_be32(module, 8, layout.file_size + 1000), {0, 0, 0, 0, 1, 0, 3}},
        {"song position wraps past 4 GiB", patch_be32(module, 8, 0xFFFFFFFFu - 523), {0, 0, 0, 0, 1, 0, 3}},
        {"cut inside the track-pan word", truncate_module(module, layout.song_offset + 526), {0, 0, 0, 0, 1, 0, 3}},
        {"cut inside the flags and echo bytes", truncate_module(module, layout.song_offset + 540), {0, 0, 0, 0, 1, 1, 3}},
        {"expansion block beyond the end", patch_be32(module, 32, layout.file_size + 1000), song_values},
        {"no tag-list pointer", patch_be32(module, layout.expansion_offset + 72, 0), song_values},
        {"tag list beyond the end", patch_be32(module, layout.expansion_offset + 72, layout.file_size + 8), song_values},
        {"cut inside the first tag", truncate_module(module, layout.mix_tags_offset + 6), song_values},
    };
    for (const damage_case& c : cases) {
        std::u16string path = bytes_file("damaged.mmd3", c.bytes);
        med_mix_info info;
        SCOPED_TRACE(c.what);
        // The header is whole in each case, so damage further in still counts as load_ok.
        EXPECT_EQ(probe_med_mix(path.c_str(), &info), load_ok);
        expect_mix(info, c.want);
    }

    // The undamaged module is the control: depth 7 proves that its tag list can be read, without
    // which the cases expecting 5 would show nothing.
    std::u16string path = bytes_file("whole.mmd3", module);
    med_mix_info info;
    EXPECT_EQ(probe_med_mix(path.c_str(), &info), load_ok);
    expect_mix(info, {2, 7, 200, 2, 0, 1, 3});
}
