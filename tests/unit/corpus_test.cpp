// Modules written by other people's trackers (optional: skipped when the corpus is absent).
#include <gtest/gtest.h>

#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include <xmp.h>

#include "plugin/describe_hook.h"
#include "module/med_header.h"
#include "module/module_loader.h"
#include "support/corpus_notes.h"
#include "support/test_folder.h"

namespace fs = std::filesystem;

// GoogleTest finds this overload through the argument's namespace and prints the file name for a
// failing parameter instead of its raw bytes.
static void PrintTo(const corpus_module& m, std::ostream* out)
{
    *out << m.file;
}

namespace {

const fs::path corpus = fs::path(VELLOQ_CORPUS_DIR);

// The error_code overload makes a missing folder an empty list instead of an exception, and the
// callers skip on an empty list.
std::vector<fs::path> files_in(const fs::path& folder)
{
    std::vector<fs::path> files;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error))
        if (entry.is_regular_file()) files.push_back(entry.path());
    return files;
}

// Loading must leave the process's current folder where it was; callers take before ahead of the
// first load.
int current_directory_unchanged(const fs::path& before)
{
    return fs::current_path() == before;
}

}  // namespace

struct CorpusMed : ::testing::TestWithParam<corpus_module> {};

// One corpus file goes through the plug-in's whole path: it is claimed, loaded twice, summarised
// and described, and the figures must agree with those expected for the libxmp in use.
TEST_P(CorpusMed, ClaimedLoadedAndSummarised)
{
    const corpus_module& m = GetParam();
    fs::path file = corpus / "med" / m.file;
    if (!fs::exists(file)) GTEST_SKIP() << "corpus file absent: " << file.string();
    corpus_module expected;
    char type[64];
    std::string reason;
    ASSERT_TRUE(corpus_figures_for_linked_libxmp(m, file.string(), &expected, type, &reason)) << reason;
    std::u16string path = u16_path(file);
    fs::path start = fs::current_path();

    EXPECT_EQ(recognize_file(path.c_str()), 1);

    // Both kinds of load must give the same summary, so the length shown without samples is the
    // one that playback finds. Each pass has a context of its own.
    for (int info_only : {1, 0}) {
        SCOPED_TRACE(info_only ? "information load" : "load with samples");
        xmp_context context = xmp_create_context();
        ASSERT_EQ(load_module(context, path.c_str(), nullptr, info_only), load_ok);
        EXPECT_TRUE(current_directory_unchanged(start));
        module_summary summary = {};
        ASSERT_EQ(build_module_summary(context, &summary), load_ok);
        EXPECT_STREQ(summary.type, expected.type);
        EXPECT_EQ(summary.channels, expected.channels);
        EXPECT_EQ(summary.song_count, expected.songs);
        EXPECT_EQ(summary.song_durations[0], expected.duration_ms);
        EXPECT_EQ(song_length_ms(&summary, 1, 0), expected.duration_ms);
        if (m.name) {
            EXPECT_STREQ(summary.name, m.name);
        }
        // A positive count is the exact length of the comment, 0 means that there must be none,
        // and a negative count leaves the comment unchecked.
        if (expected.comment_bytes > 0) {
            ASSERT_NE(summary.comment, nullptr);
            EXPECT_EQ((int)strlen(summary.comment), expected.comment_bytes);
        } else if (expected.comment_bytes == 0) {
            EXPECT_EQ(summary.comment, nullptr);
        }
        free_module_summary(&summary);
        xmp_free_context(context);
    }

    char16_t title[2048];
    int length = 0;
    describe_file(path.c_str(), title, &length);
    EXPECT_EQ(length, expected.duration_ms);
    EXPECT_NE(title[0], 0);
    if (m.name) {
        // The name is widened byte by byte, which matches UTF-16 for ASCII names.
        EXPECT_EQ(std::u16string(title), std::u16string(m.name, m.name + strlen(m.name)));
    }
}

INSTANTIATE_TEST_SUITE_P(Corpus, CorpusMed, ::testing::ValuesIn(corpus_med_modules, corpus_med_modules + corpus_med_module_count),
                         [](const ::testing::TestParamInfo<corpus_module>& info) {
                             // GoogleTest takes letters, digits and underscores in a test name, so
                             // ss2defpitch.med becomes ss2defpitch_med; two files that differ in
                             // punctuation alone would clash.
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
    // The probe takes a path and no libxmp context, so these values come from the file without a
    // load.
    ASSERT_EQ(probe_med_mix(u16_path(extsample).c_str(), &info), load_ok);
    EXPECT_EQ(info.echo_type, 0);
    EXPECT_EQ(info.echo_depth, 2);
    EXPECT_EQ(info.echo_length, 150);
    EXPECT_EQ(info.has_track_pans, 1);
    EXPECT_EQ(info.mmd_version, 2);
    ASSERT_EQ(probe_med_mix(u16_path(defpitch).c_str(), &info), load_ok);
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
        // A refusal has to hold at each entry: not claimed, load_not_med with the context still
        // unloaded, and a description that falls back to the file name with length -1.
        EXPECT_EQ(recognize_file(path.c_str()), 0);
        xmp_context context = xmp_create_context();
        EXPECT_EQ(load_module(context, path.c_str(), nullptr, 1), load_not_med);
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
        std::u16string path = u16_path(file);
        // Either answer is acceptable for a damaged file; the call just has to return.
        recognize_file(path.c_str());
        med_mix_info mix;
        load_result probed = probe_med_mix(path.c_str(), &mix);
        EXPECT_TRUE(probed == load_ok || probed == load_not_med) << probed;
        EXPECT_TRUE(mix.echo_type >= 0 && mix.echo_type <= 2);

        for (int info_only : {1, 0}) {
            xmp_context context = xmp_create_context();
            int32_t result = load_module(context, path.c_str(), nullptr, info_only);
            EXPECT_TRUE(result == 0 || result == -2 || result == -3) << result;
            EXPECT_TRUE(current_directory_unchanged(start));
            // Zeroed because free_module_summary below also runs when the load failed and nothing
            // was built.
            module_summary summary = {};
            if (result == 0) {
                loaded++;
                // A damaged file may load and still yield no summary; a summary that is built must
                // keep its bounds: 1 to 255 songs, no negative length, and a name ended within 64
                // characters.
                if (build_module_summary(context, &summary) == load_ok) {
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
    // loaded counts passes, and a file has two, so it is halved: three files that load both ways
    // and one that loads a single way give 7 / 2 = 3.
    printf("%d of %zu damaged files loaded\n", loaded / 2, files.size());
}
