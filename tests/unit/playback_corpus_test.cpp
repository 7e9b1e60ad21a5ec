// Real-world modules through the whole play path. Optional: skipped without the corpus.
#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <xmp.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <xmp.h>

#include "module/med_header.h"
#include "playback/decode_session.h"
#include "playback/playback_state.h"
#include "playback/play_stop.h"
#include "support/plugin_driver.h"
#include "support/reference_render.h"
#include "support/test_host.h"

namespace {

std::string corpus_folder(const char* part)
{
    const char* override_dir = getenv("VELLOQ_CORPUS_DIR");
    std::string base = override_dir && override_dir[0] ? override_dir : VELLOQ_CORPUS_DIR;
    return base + "/" + part;
}

std::vector<std::string> files_in(const std::string& folder)
{
    std::vector<std::string> files;
    std::error_code error;
    for (auto& entry : std::filesystem::directory_iterator(folder, error))
        if (entry.is_regular_file()) files.push_back(entry.path().string());
    std::sort(files.begin(), files.end());
    return files;
}

// The corpus notes are libxmp 4.7.4's; an older libxmp may not load some files at all.
bool older_libxmp_cannot_load(const std::string& file)
{
    if (xmp_vercode >= 0x040704) return false;
    xmp_context plain = xmp_create_context();
    int loaded = xmp_load_module(plain, (char*)file.c_str());
    xmp_free_context(plain);
    if (loaded != 0) printf("passed over: libxmp %s cannot load %s itself\n", xmp_version, file.c_str());
    return loaded != 0;
}

class PlaybackCorpus : public ::testing::Test {
protected:
    void TearDown() override { test_host_uninstall(); }
};

TEST_F(PlaybackCorpus, EveryMedModulePlaysToItsEndAsLibxmpRendersIt)
{
    auto files = files_in(corpus_folder("med"));
    if (files.empty()) GTEST_SKIP() << "no corpus at " << corpus_folder("med");
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        if (older_libxmp_cannot_load(file)) continue;
        test_output_options fast;
        fast.clock = clock_instant;
        test_host_install(test_host_options(), fast);
        int started = play_file(file);
        if (started != 0 && xmp_vercode != 0x040704) {
            // An older libxmp (the Windows build's, say) does not read every file of the corpus.
            printf("libxmp %s does not load %s\n", xmp_version, file.c_str());
            continue;
        }
        ASSERT_EQ(started, 0);
        ASSERT_TRUE(wait_for_end_of_stream(120000)) << "no end of stream";
        EXPECT_EQ(posted(host_message_end_of_stream), 1);
        std::vector<int16_t> pcm = test_output_pcm();
        EXPECT_GT(pcm.size(), 0u);

        med_mix_info mix = {0, 0, 0, 0, 1, 0, 0};
        std::u16string wide = to_u16(file);
        probe_med_mix(wide.c_str(), &mix);
        if (mix.echo_type == 0) {
            std::vector<int16_t> expected = reference_render(file, reference_options());
            if (expected.empty() && xmp_vercode != 0x040704) {
                // libxmp 4.5 refuses some files by name that it reads from an open stream.
                printf("libxmp %s does not load %s by name: no reference\n", xmp_version, file.c_str());
            } else {
                EXPECT_EQ(pcm.size(), expected.size());
                EXPECT_TRUE(pcm == expected) << "the output differs from libxmp's own rendering";
            }
        }
        stop_playback();
        EXPECT_EQ(playback.context, nullptr);
        EXPECT_EQ(decode_sessions_alive(), 0);
    }
}

TEST_F(PlaybackCorpus, DamagedModulesPlayToTheirEndOrAreRefused)
{
    auto files = files_in(corpus_folder("malformed"));
    if (files.empty()) GTEST_SKIP() << "no corpus at " << corpus_folder("malformed");
    if (xmp_vercode < 0x040700)
        GTEST_SKIP() << "damaged modules corrupt memory inside libxmp " << xmp_version << "; 4.7 refuses or plays them";
    int played = 0, refused = 0;
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        test_output_options fast;
        fast.clock = clock_instant;
        fast.keep_pcm = false;
        test_host_install(test_host_options(), fast);
        if (play_file(file) == 0) {
            played++;
            EXPECT_TRUE(wait_for_end_of_stream(120000)) << "no end of stream";
        } else {
            refused++;
            EXPECT_EQ(playback.context, nullptr);
            EXPECT_EQ(playback.thread, nullptr);
            EXPECT_FALSE(test_output_is_open());
        }
        stop_playback();
        EXPECT_EQ(decode_sessions_alive(), 0);
    }
    printf("damaged modules: %d played to their end, %d refused\n", played, refused);
}

TEST_F(PlaybackCorpus, ModulesOfOtherFormatsAreRefused)
{
    auto files = files_in(corpus_folder("other"));
    if (files.empty()) GTEST_SKIP() << "no corpus at " << corpus_folder("other");
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        test_host_install();
        EXPECT_EQ(play_file(file), -1);
        EXPECT_EQ(test_events_count(ev_open), 0);
        EXPECT_EQ(playback.context, nullptr);
    }
}

}  // namespace
