// Real-world modules through the whole play path. Optional: skipped without the corpus.
#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <xmp.h>

#include "module/med_header.h"
#include "platform/thread_seam.h"
#include "playback/decode_session.h"
#include "playback/playback_state.h"
#include "playback/play_stop.h"
#include "support/plugin_driver.h"
#include "support/reference_render.h"
#include "support/sim_session.h"

namespace {

// Plays real modules from three corpus folders through play_file: intact ones must match libxmp's
// own rendering, damaged ones must end or be refused, and other formats must be refused. The
// corpus root is taken from the environment if the variable is set and not empty, otherwise from
// the path built in. A folder without files skips its test. The test host is installed anew for
// each file, so events and samples are judged per file.
std::string corpus_folder(const char* part)
{
    const char* override_dir = getenv("VELLOQ_CORPUS_DIR");
    std::string base = override_dir && override_dir[0] ? override_dir : VELLOQ_CORPUS_DIR;
    return base + "/" + part;
}

std::vector<std::string> files_in(const std::string& folder)
{
    // The error_code form turns a missing folder into an empty list, which the tests take as a
    // reason to skip, where the other form would throw. Directory order is unspecified, so the
    // paths are sorted to keep runs comparable.
    std::vector<std::string> files;
    std::error_code error;
    for (auto& entry : std::filesystem::directory_iterator(folder, error))
        if (entry.is_regular_file()) files.push_back(entry.path().string());
    std::sort(files.begin(), files.end());
    return files;
}

class PlaybackCorpus : public ::testing::Test {
protected:
    // Also reached when an ASSERT leaves a test in the middle of its loop.
    void TearDown() override { sim_session_uninstall(); }
};

TEST_F(PlaybackCorpus, EveryMedModulePlaysToItsEndAsLibxmpRendersIt)
{
    auto files = files_in(corpus_folder("med"));
    if (files.empty()) GTEST_SKIP() << "no corpus at " << corpus_folder("med");
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        sim_output_options fast;
        fast.clock = sim_clock_instant;
        sim_session_install(sim_session_options(), fast);
        int started = play_file(file);
        ASSERT_EQ(started, 0);
        ASSERT_TRUE(wait_for_end_of_stream(120000)) << "no end of stream";
        EXPECT_EQ(posted(host_message_end_of_stream), 1);
        std::vector<int16_t> pcm = sim_output_pcm();
        EXPECT_GT(pcm.size(), 0u);

        med_mix_info mix = {0, 0, 0, 0, 1, 0, 0};
        std::u16string wide = to_u16(file);
        probe_med_mix(wide.c_str(), &mix);
        // With echo the output is not what libxmp alone produces, so only modules without it can
        // be compared sample for sample.
        if (mix.echo_type == 0) {
            std::vector<int16_t> expected = reference_render(file, reference_options());
            ASSERT_FALSE(expected.empty()) << "libxmp does not render the file itself";
            EXPECT_EQ(pcm.size(), expected.size());
            // Compared as a bool so that a failure does not print whole sample vectors; the size
            // check above already gives both lengths.
            EXPECT_TRUE(pcm == expected) << "the output differs from libxmp's own rendering";
        }
        stop_playback();
        EXPECT_EQ(playback.context, nullptr);
        EXPECT_EQ(platform_threads_running(), 0);
    }
}

TEST_F(PlaybackCorpus, DamagedModulesPlayToTheirEndOrAreRefused)
{
    auto files = files_in(corpus_folder("malformed"));
    if (files.empty()) GTEST_SKIP() << "no corpus at " << corpus_folder("malformed");
    int played = 0, refused = 0;
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        sim_output_options fast;
        fast.clock = sim_clock_instant;
        fast.keep_pcm = false;
        sim_session_install(sim_session_options(), fast);
        // Either outcome is accepted for a damaged file, but a play must still reach its end and a
        // refusal must leave no context, thread or open output.
        if (play_file(file) == 0) {
            played++;
            EXPECT_TRUE(wait_for_end_of_stream(120000)) << "no end of stream";
        } else {
            refused++;
            EXPECT_EQ(playback.context, nullptr);
            EXPECT_EQ(playback.thread, nullptr);
            EXPECT_FALSE(sim_output_is_open());
        }
        stop_playback();
        EXPECT_EQ(platform_threads_running(), 0);
    }
    printf("damaged modules: %d played to their end, %d refused\n", played, refused);
}

TEST_F(PlaybackCorpus, ModulesOfOtherFormatsAreRefused)
{
    auto files = files_in(corpus_folder("other"));
    if (files.empty()) GTEST_SKIP() << "no corpus at " << corpus_folder("other");
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        sim_session_install();
        EXPECT_EQ(play_file(file), -1);
        // Stricter than for damaged files: the output must not have been opened even briefly.
        EXPECT_EQ(sim_events_count(ev_open), 0);
        EXPECT_EQ(playback.context, nullptr);
    }
}

}  // namespace
