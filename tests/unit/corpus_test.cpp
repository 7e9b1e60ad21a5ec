// Modules written by other people's trackers (optional: skipped when the corpus is absent).
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include <xmp.h>

#include "module/file_info.h"
#include "module/med_header.h"
#include "module/module_loader.h"
#include "support/test_folder.h"

namespace fs = std::filesystem;

// A parameter of the tests below, so outside the file's anonymous namespace.
struct corpus_module {
    const char* file;
    const char* type;
    int channels;
    int songs;
    int duration_ms;
    const char* name;  // null where the corpus notes do not give it
    int comment_bytes;  // -1 where not given
};

static void PrintTo(const corpus_module& m, std::ostream* out)
{
    *out << m.file;
}

namespace {

const fs::path corpus = fs::path(VELLOQ_CORPUS_DIR);

// The figures that libxmp 4.7.4 reports for each file.
const corpus_module med_modules[] = {
    {"med2test.med", "MED 1.12 MED2", 4, 1, 5445, nullptr, -1},
    {"med3song.med", "MED 2.00 MED3", 4, 1, 5445, nullptr, -1},
    {"Song.med", "MED 2.00 MED3", 4, 1, 192000, nullptr, -1},
    {"med4song.med", "MED 2.10 MED4", 4, 1, 7680, nullptr, -1},
    {"Synth-a-sysmic.med", "MED 3.11 MED4", 4, 1, 372918, nullptr, 40},
    {"Jarre-Like.MED", "MED 3.20 MMD0", 4, 1, 154880, nullptr, 50},
    {"transition.med", "MED 3.20 MMD0", 4, 1, 216413, nullptr, -1},
    {"Inertiaload-1.med", "OctaMED 3.00 MMD1", 4, 1, 42240, "SONIC SOLUTIONS!", -1},
    {"hold.med", "OctaMED 3.00 MMD1", 4, 1, 7680, nullptr, -1},
    {"extsample.mmd2", "OctaMED Soundstudio MMD2", 4, 1, 1920, nullptr, -1},
    {"mmd2_compat_tempo.med", "OctaMED Soundstudio MMD2", 4, 1, 3954, "<unnamed>", -1},
    {"instruments.mmd3", "OctaMED Soundstudio MMD3", 4, 1, 13333, nullptr, -1},
    {"stereo.med", "OctaMED Soundstudio MMD3", 1, 1, 11531, nullptr, -1},
    {"reverse_mmd3.med", "OctaMED Soundstudio MMD3", 1, 1, 12000, nullptr, -1},
    {"ss2defpitch.med", "MED Soundstudio 2.00 MMD3", 4, 1, 1920, nullptr, 570},
    {"mmdc.TTUNE", "MED 3.00 MMDC", 4, 1, 240690, nullptr, -1},
};

std::vector<fs::path> files_in(const fs::path& folder)
{
    std::vector<fs::path> files;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error))
        if (entry.is_regular_file()) files.push_back(entry.path());
    return files;
}

int current_directory_unchanged(const fs::path& before)
{
    return fs::current_path() == before;
}

}  // namespace

struct CorpusMed : ::testing::TestWithParam<corpus_module> {};

TEST_P(CorpusMed, ClaimedLoadedAndSummarised)
{
    const corpus_module& m = GetParam();
    fs::path file = corpus / "med" / m.file;
    if (!fs::exists(file)) GTEST_SKIP() << "corpus file absent: " << file.string();
    if (strcmp(m.file, "mmdc.TTUNE") == 0 && xmp_vercode < 0x040600)
        GTEST_SKIP() << "packed MMDC modules need libxmp 4.6 or later; this is " << xmp_version;
    std::u16string path = u16_path(file);
    fs::path start = fs::current_path();
    // Another libxmp (the Windows build's, say) reads these files with figures of its own.
    const bool figures_apply = xmp_vercode == 0x040704;

    EXPECT_EQ(recognize_file(path.c_str()), 1);

    for (int info_only : {1, 0}) {
        SCOPED_TRACE(info_only ? "information load" : "load with samples");
        xmp_context context = xmp_create_context();
        int32_t loaded = load_module_locked(context, path.c_str(), nullptr, info_only);
        EXPECT_TRUE(current_directory_unchanged(start));
        if (loaded != 0 && !figures_apply) {
            xmp_free_context(context);
            GTEST_SKIP() << "libxmp " << xmp_version << " does not load this file";
        }
        ASSERT_EQ(loaded, 0);
        module_summary summary = {};
        ASSERT_EQ(build_module_summary(context, &summary), 0);
        EXPECT_TRUE(is_med_type(summary.type)) << summary.type;
        if (!figures_apply) {
            free_module_summary(&summary);
            xmp_free_context(context);
            continue;
        }
        EXPECT_STREQ(summary.type, m.type);
        EXPECT_EQ(summary.channels, m.channels);
        EXPECT_EQ(summary.song_count, m.songs);
        EXPECT_EQ(summary.song_durations[0], m.duration_ms);
        EXPECT_EQ(song_length_ms(&summary, 1, 0), m.duration_ms);
        if (m.name) {
            EXPECT_STREQ(summary.name, m.name);
        }
        if (m.comment_bytes >= 0) {
            ASSERT_NE(summary.comment, nullptr);
            EXPECT_EQ((int)strlen(summary.comment), m.comment_bytes);
        }
        free_module_summary(&summary);
        xmp_free_context(context);
    }

    char16_t title[2048];
    int length = 0;
    describe_file(path.c_str(), title, &length);
    EXPECT_NE(title[0], 0);
    if (!figures_apply) {
        EXPECT_GT(length, 0);
        GTEST_SKIP() << "the figures are libxmp 4.7.4's; this is libxmp " << xmp_version;
    }
    EXPECT_EQ(length, m.duration_ms);
    if (m.name) {
        EXPECT_EQ(std::u16string(title), std::u16string(m.name, m.name + strlen(m.name)));
    }
}

INSTANTIATE_TEST_SUITE_P(Corpus, CorpusMed, ::testing::ValuesIn(med_modules),
                         [](const ::testing::TestParamInfo<corpus_module>& info) {
                             std::string name;
                             for (const char* p = info.param.file; *p; p++)
                                 name += ((*p >= 'a' && *p <= 'z') || (*p >= 'A' && *p <= 'Z') || (*p >= '0' && *p <= '9'))
                                             ? *p : '_';
                             return name;
                         });

TEST(CorpusMix, SettingsReadStraightFromTheFiles)
{
    fs::path extsample = corpus / "med" / "extsample.mmd2";
    fs::path defpitch = corpus / "med" / "ss2defpitch.med";
    if (!fs::exists(extsample) || !fs::exists(defpitch)) GTEST_SKIP() << "corpus absent: " << corpus.string();
    med_mix_info info;
    ASSERT_EQ(probe_med_mix(u16_path(extsample).c_str(), &info), 0);
    EXPECT_EQ(info.echo_type, 0);
    EXPECT_EQ(info.echo_depth, 2);
    EXPECT_EQ(info.echo_length, 150);
    EXPECT_EQ(info.has_track_pans, 1);
    EXPECT_EQ(info.mmd_version, 2);
    ASSERT_EQ(probe_med_mix(u16_path(defpitch).c_str(), &info), 0);
    EXPECT_EQ(info.free_pan, 0);
    EXPECT_EQ(info.mmd_version, 3);
}

TEST(CorpusOther, EveryOtherFormatIsRefused)
{
    std::vector<fs::path> files = files_in(corpus / "other");
    if (files.empty()) GTEST_SKIP() << "corpus absent: " << (corpus / "other").string();
    fs::path start = fs::current_path();
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.filename().string());
        std::u16string path = u16_path(file);
        EXPECT_EQ(recognize_file(path.c_str()), 0);
        xmp_context context = xmp_create_context();
        EXPECT_EQ(load_module_locked(context, path.c_str(), nullptr, 1), -2);
        EXPECT_EQ(xmp_get_player(context, XMP_PLAYER_STATE), XMP_STATE_UNLOADED);
        EXPECT_TRUE(current_directory_unchanged(start));
        xmp_free_context(context);

        char16_t title[2048];
        int length = 0;
        describe_file(path.c_str(), title, &length);
        EXPECT_EQ(length, -1);
        EXPECT_EQ(std::u16string(title), u16_path(file.filename()));
    }
}

TEST(CorpusMalformed, DamagedFilesEndCleanly)
{
    std::vector<fs::path> files = files_in(corpus / "malformed");
    if (files.empty()) GTEST_SKIP() << "corpus absent: " << (corpus / "malformed").string();
    fs::path start = fs::current_path();
    int loaded = 0;
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.filename().string());
        if (xmp_vercode < 0x040700 && file.filename() == "load_med4_invalid_sample5.med") continue;  // crashes inside older libxmp
        std::u16string path = u16_path(file);
        recognize_file(path.c_str());
        med_mix_info mix;
        EXPECT_GE(probe_med_mix(path.c_str(), &mix), -1);
        EXPECT_TRUE(mix.echo_type >= 0 && mix.echo_type <= 2);

        for (int info_only : {1, 0}) {
            xmp_context context = xmp_create_context();
            int32_t result = load_module_locked(context, path.c_str(), nullptr, info_only);
            EXPECT_TRUE(result == 0 || result == -2 || result == -3) << result;
            EXPECT_TRUE(current_directory_unchanged(start));
            module_summary summary = {};
            if (result == 0) {
                loaded++;
                if (build_module_summary(context, &summary) == 0) {
                    EXPECT_TRUE(is_med_type(summary.type));
                    EXPECT_GE(summary.song_count, 1);
                    EXPECT_LE(summary.song_count, 255);
                    for (int i = 0; i < summary.song_count; i++) EXPECT_GE(summary.song_durations[i], 0);
                    EXPECT_EQ(summary.name[63], 0);
                }
            } else {
                EXPECT_EQ(xmp_get_player(context, XMP_PLAYER_STATE), XMP_STATE_UNLOADED);
            }
            free_module_summary(&summary);
            xmp_free_context(context);
        }

        char16_t title[2048];
        int length = 0;
        describe_file(path.c_str(), title, &length);
        EXPECT_GE(length, -1);
        EXPECT_NE(title[0], 0);
    }
    printf("%d of %zu damaged files loaded\n", loaded / 2, files.size());
}
