// Loading modules under the loader lock, the module folder as current directory, and the
// summary that is kept of a loaded module.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>

#include <atomic>
#include <string>
#include <vector>

#include <xmp.h>

#include "module/instrument_files.h"
#include "module/module_loader.h"
#include "platform/platform.h"
#include "settings/player_settings.h"
#include "support/med_writer.h"
#include "support/test_folder.h"

namespace fs = std::filesystem;

namespace {

// A square wave of eight bytes at 0xC0, then eight at 0x40, repeated. The tests tell instrument
// files apart by their length, so callers pick a different count for each file that could be
// mistaken for another.
std::vector<uint8_t> sample_bytes(size_t count)
{
    std::vector<uint8_t> bytes(count);
    for (size_t i = 0; i < count; i++) bytes[i] = (uint8_t)((i / 8) % 2 ? 0x40 : 0xC0);
    return bytes;
}

int player_state(xmp_context context)
{
    return xmp_get_player(context, XMP_PLAYER_STATE);
}

std::string loaded_name(xmp_context context)
{
    // Zeroed first, so that info.mod reads as null when no module is loaded and the call fills
    // nothing in.
    xmp_module_info info;
    memset(&info, 0, sizeof info);
    xmp_get_module_info(context, &info);
    return info.mod ? std::string(info.mod->name) : std::string("<none>");
}

// Length of the first sample of the loaded module: the size of a MED 1.12 module's external
// instrument file when libxmp found it, 0 when not.
int first_sample_length(xmp_context context)
{
    xmp_module_info info;
    memset(&info, 0, sizeof info);
    xmp_get_module_info(context, &info);
    // -1 means no module or a module without samples. That keeps it apart from 0, which is a
    // sample whose external file was not found.
    return info.mod && info.mod->smp > 0 ? info.mod->xxs[0].len : -1;
}

// One thread's share of concurrent loads: each load must see its own folder's instrument.
struct load_worker {
    // Borrowed from the test's path list, which has to stay unchanged until the threads have
    // ended.
    const char16_t* path;
    int sample_length;
    int loads;
    // One counter shared by the workers, hence atomic. The test reads it after they have ended.
    std::atomic<int>* wrong;
};

// Runs on a thread of its own and reports through the shared counter rather than through test
// assertions. Only the result of the loads is judged here; the current directory is checked by the
// test once the threads are done.
int run_load_worker(void* argument)
{
    load_worker* work = (load_worker*)argument;
    // A libxmp context must not be used by two threads at once, so each worker has its own. What
    // the workers still share is process-wide state such as the current directory.
    xmp_context own = xmp_create_context();
    for (int i = 0; i < work->loads; i++) {
        // The length is read only after a successful load, so a failed load counts once and never
        // looks at an earlier module.
        if (load_module(own, work->path, nullptr, 1) != load_ok || first_sample_length(own) != work->sample_length)
            work->wrong->fetch_add(1);
    }
    xmp_free_context(own);
    return 0;
}

// Gives a test a temporary folder and an empty libxmp context, and puts the current directory back
// afterwards. The directory belongs to the whole process, so a test that left it changed would
// affect the tests after it.
struct Loader : ::testing::Test {
    fs::path folder;
    fs::path start_directory;
    xmp_context context = nullptr;

    void SetUp() override
    {
        // Taken before anything that can fail, because TearDown runs even when an assertion here
        // ends the setup early.
        start_directory = fs::current_path();
        folder = make_test_folder("loader");
        ASSERT_FALSE(folder.empty());
        context = xmp_create_context();
        ASSERT_NE(context, nullptr);
    }
    void TearDown() override
    {
        // Null when SetUp stopped before the context was created.
        if (context) xmp_free_context(context);
        // Leave the test folder before deleting it: a test may have made it current, and Windows
        // does not remove a directory that is in use as the current one.
        fs::current_path(start_directory);
        remove_test_folder(folder);
    }

    // Writes the module, creating missing parent folders, and returns the path in the UTF-16 form
    // load_module takes. Keep the returned string alive while its c_str() is in use.
    std::u16string module_file(const fs::path& file, const med_module_design& plan)
    {
        fs::create_directories(file.parent_path());
        // EXPECT, not ASSERT: a fatal assertion can only be used in a function that returns void.
        EXPECT_TRUE(write_med_file(writer_path(file), plan));
        return u16_path(file);
    }
    std::u16string bytes_file(const fs::path& file, const std::vector<uint8_t>& bytes)
    {
        fs::create_directories(file.parent_path());
        EXPECT_TRUE(write_bytes_file(writer_path(file), bytes));
        return u16_path(file);
    }
    // A MED 1.12 module whose one instrument is the external file "wave".
    med_module_design med2_plan(const char* name)
    {
        med_module_design plan;
        plan.format = med_format_med2;
        plan.name = name;
        plan.instrument_name = "wave";
        return plan;
    }
};

}  // namespace

// Separates two kinds of failure. Refused arguments (null context, null or empty path) leave the
// loaded module in place, while a load that gets as far as trying the file gives up the old module
// even when it then fails.
TEST_F(Loader, ResultsAndWhatTheContextHoldsAfterwards)
{
    med_module_design before_plan;
    before_plan.format = med_format_mmd1;
    before_plan.name = "Before";
    std::u16string before = module_file(folder / "before.med", before_plan);
    med_module_design after_plan;
    after_plan.format = med_format_mmd0;
    after_plan.name = "After";
    std::u16string after = module_file(folder / "sub" / "after.med", after_plan);
    std::u16string missing = u16_path(folder / "missing.med");
    std::u16string other = bytes_file(folder / "sub" / "tune.mod", write_protracker_module("Not MED"));
    std::vector<uint8_t> text(3000, 'x');
    std::u16string garbage = bytes_file(folder / "sub" / "garbage.med", text);

    // The expected results are written as plain numbers, so a renumbering of the result constants
    // would show up here. In state_after, 0 is libxmp's unloaded state and 1 its loaded state.
    struct load_case {
        const char* what;
        bool null_context;
        const char16_t* path;
        int32_t result;
        int state_after;
        const char* name_after;
    } cases[] = {
        {"null context", true, after.c_str(), -1, 1, "Before"},
        {"null path", false, nullptr, -1, 1, "Before"},
        {"empty path", false, u"", -1, 1, "Before"},
        {"missing file", false, missing.c_str(), -1, 0, "<none>"},
        {"another tracker's module", false, other.c_str(), -2, 0, "<none>"},
        {"not a module at all", false, garbage.c_str(), -3, 0, "<none>"},
        {"a MED module", false, after.c_str(), 0, 1, "After"},
    };
    player_settings settings = {1, 100, 0, 0};
    for (const load_case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(load_module(context, before.c_str(), &settings, 1), load_ok);
        ASSERT_EQ(loaded_name(context), "Before");
        // Reset here so that the check at the end of the loop judges this case's load alone.
        fs::current_path(start_directory);
        // In the null context case the fixture's context is still the one examined below, and it
        // must be unaffected.
        EXPECT_EQ(load_module(c.null_context ? nullptr : context, c.path, &settings, 1), c.result);
        EXPECT_EQ(player_state(context), c.state_after);
        EXPECT_EQ(loaded_name(context), c.name_after);
        EXPECT_EQ(fs::current_path(), start_directory) << "the current directory is restored";
    }
}

TEST_F(Loader, PlayingModuleIsReleasedFirst)
{
    med_module_design plan;
    plan.format = med_format_mmd1;
    plan.name = "First";
    std::u16string first = module_file(folder / "first.med", plan);
    plan.name = "Second";
    std::u16string second = module_file(folder / "second.med", plan);

    ASSERT_EQ(load_module(context, first.c_str(), nullptr, 0), load_ok);
    ASSERT_EQ(xmp_start_player(context, 44100, 0), 0);
    ASSERT_EQ(player_state(context), XMP_STATE_PLAYING);
    // Called without xmp_end_player first: load_module has to cope with a context that is still
    // playing. Afterwards the state is loaded, not playing, so the player must be started again
    // for the new module.
    EXPECT_EQ(load_module(context, second.c_str(), nullptr, 0), load_ok);
    EXPECT_EQ(player_state(context), XMP_STATE_LOADED);
    EXPECT_EQ(loaded_name(context), "Second");
}

// Loads the same file twice, so the last argument of load_module is the only difference: 0 reads
// the sample data, 1 leaves the data pointers null.
TEST_F(Loader, SampleDataIsSkippedForInformation)
{
    med_module_design plan;
    plan.format = med_format_mmd0;
    std::u16string path = module_file(folder / "samples.med", plan);
    xmp_module_info info;

    ASSERT_EQ(load_module(context, path.c_str(), nullptr, 0), load_ok);
    xmp_get_module_info(context, &info);
    ASSERT_GT(info.mod->smp, 0);
    EXPECT_GT(info.mod->xxs[0].len, 0);
    EXPECT_NE(info.mod->xxs[0].data, nullptr);

    ASSERT_EQ(load_module(context, path.c_str(), nullptr, 1), load_ok);
    // The earlier info points into the module that the second load released, so it has to be
    // fetched again before use.
    memset(&info, 0, sizeof info);
    xmp_get_module_info(context, &info);
    ASSERT_GT(info.mod->smp, 0);
    EXPECT_EQ(info.mod->xxs[0].data, nullptr);
}

// A module at the start of a much larger file loads as it does alone, and the file behind it
// is never read: libxmp's whole-file checksum, which the plug-in does not use, is left as
// the checksum of nothing.
TEST_F(Loader, WhatFollowsTheModuleIsNotRead)
{
    med_module_design plan = med_design_with_song_lengths(med_format_mmd2, {1500, 500});
    plan.name = "Padded";
    std::vector<uint8_t> module = write_med_module(plan);
    std::u16string alone = bytes_file(folder / "alone.mmd2", module);
    fs::path padded_file = folder / "padded.mmd2";
    std::u16string padded = bytes_file(padded_file, module);
    fs::resize_file(padded_file, 64u << 20);  // sparse: 64 MiB of zeros after the module

    const unsigned char checksum_of_nothing[16] = {0xd4, 0x1d, 0x8c, 0xd9, 0x8f, 0x00, 0xb2, 0x04,
                                                   0xe9, 0x80, 0x09, 0x98, 0xec, 0xf8, 0x42, 0x7e};
    module_summary expected, got;
    // Both modes are tried, since a load that also reads sample data goes through more of the file
    // than one for information only.
    for (int info_only : {1, 0}) {
        SCOPED_TRACE(info_only);
        ASSERT_EQ(load_module(context, alone.c_str(), nullptr, info_only), load_ok);
        // Taken before the padded file is loaded, because that load replaces the module in the
        // context. The summary holds its own copy of the values and outlives it.
        ASSERT_EQ(build_module_summary(context, &expected), load_ok);
        ASSERT_EQ(load_module(context, padded.c_str(), nullptr, info_only), load_ok);
        xmp_module_info info;
        memset(&info, 0, sizeof info);
        xmp_get_module_info(context, &info);
        EXPECT_EQ(memcmp(info.md5, checksum_of_nothing, 16), 0);
        ASSERT_EQ(build_module_summary(context, &got), load_ok);
        EXPECT_STREQ(got.name, "Padded");
        EXPECT_EQ(got.song_count, expected.song_count);
        EXPECT_EQ(got.song_durations[0], expected.song_durations[0]);
        EXPECT_EQ(got.song_durations[1], expected.song_durations[1]);
        EXPECT_EQ(got.samples, expected.samples);
        if (!info_only) {
            EXPECT_NE(info.mod->xxs[0].data, nullptr);
        }
        // Both summaries are reused in the next round. Building a summary overwrites the comment
        // pointer without freeing it, so it must be released here.
        free_module_summary(&expected);
        free_module_summary(&got);
    }
}

// Separation scales the distance of a channel's pan from the centre 0x80. At 50, the left channel
// gets 128 - 128 * 50 / 100 = 64 (0x40) and the right 128 + 127 * 50 / 100 = 191 (0xBF), the
// division rounding down.
TEST_F(Loader, DefaultPanFollowsTheSeparationSetting)
{
    med_module_design plan;
    plan.format = med_format_mmd1;
    std::u16string path = module_file(folder / "pan.med", plan);
    struct pan_case {
        bool with_settings;
        int32_t separation;
        int left, right;  // channels 0 and 1
    } cases[] = {
        {false, 0, 0x00, 0xFF}, {true, 100, 0x00, 0xFF}, {true, 50, 0x40, 0xBF},
        {true, 0, 0x80, 0x80},  {true, 250, 0x00, 0xFF}, {true, -20, 0x80, 0x80},
    };
    for (const pan_case& c : cases) {
        SCOPED_TRACE(c.separation);
        // Only the second member is under test; the others hold arbitrary values.
        player_settings settings = {9, c.separation, 7, 5};
        ASSERT_EQ(load_module(context, path.c_str(), c.with_settings ? &settings : nullptr, 1), load_ok);
        // The clamping must not be written back: after the load with 250 the record still says
        // 250.
        EXPECT_EQ(settings.separation, c.separation) << "the caller's settings are left alone";
        xmp_module_info info;
        xmp_get_module_info(context, &info);
        EXPECT_EQ(info.mod->xxc[0].pan, c.left);
        EXPECT_EQ(info.mod->xxc[1].pan, c.right);
    }
}

TEST_F(Loader, ExternalInstrumentsComeFromTheModuleFolder)
{
    // The two lengths differ so that the loaded sample shows which file was read: 1000 for the
    // right one, 300 for the decoy, 0 for none.
    const std::vector<uint8_t> wave = sample_bytes(1000);
    const std::vector<uint8_t> decoy = sample_bytes(300);
    fs::path elsewhere = folder / "elsewhere";
    fs::create_directories(elsewhere);
    // Nothing named "wave" is here yet, so the first load can only find the one beside its module.
    fs::current_path(elsewhere);

    // The instrument beside the module is found although the current directory is elsewhere.
    std::u16string with_wave = module_file(folder / "with" / "tune.med", med2_plan("With"));
    bytes_file(folder / "with" / "wave", wave);
    ASSERT_EQ(load_module(context, with_wave.c_str(), nullptr, 1), load_ok);
    EXPECT_EQ(first_sample_length(context), 1000);
    EXPECT_EQ(fs::current_path(), elsewhere);

    // One in the caller's current directory is not.
    bytes_file(elsewhere / "wave", decoy);
    std::u16string without_wave = module_file(folder / "without" / "tune.med", med2_plan("Without"));
    ASSERT_EQ(load_module(context, without_wave.c_str(), nullptr, 1), load_ok);
    // 300 here would mean that the decoy in the caller's directory had been picked up.
    EXPECT_EQ(first_sample_length(context), 0);
    EXPECT_EQ(fs::current_path(), elsewhere);

    // A path without a folder loads from the current directory itself.
    fs::current_path(folder / "with");
    ASSERT_EQ(load_module(context, u"tune.med", nullptr, 0), load_ok);
    EXPECT_EQ(first_sample_length(context), 1000);
    EXPECT_EQ(fs::current_path(), folder / "with");

    // A relative folder is taken from the current directory too.
    fs::current_path(folder);
    // Two things depend on the order here: the relative path must be resolved against the caller's
    // directory, and the instrument then looked up in "with", where "wave" lies.
    ASSERT_EQ(load_module(context, u"with/tune.med", nullptr, 1), load_ok);
    EXPECT_EQ(first_sample_length(context), 1000);
    EXPECT_EQ(fs::current_path(), folder);
}

#ifndef _WIN32
// Left out on Windows, where the backslash separates folders and this name would mean a different
// file.
TEST_F(Loader, ABackslashIsPartOfAFileName)
{
    // bs/x\\song.med lies in bs/: its instrument is bs/wave, not bs/x/wave.
    std::u16string path = module_file(folder / "bs" / "x\\song.med", med2_plan("Backslash"));
    bytes_file(folder / "bs" / "wave", sample_bytes(1000));
    // The decoy sits where a loader that split the path at the backslash would look, and would
    // give 300 instead of 1000.
    bytes_file(folder / "bs" / "x" / "wave", sample_bytes(300));
    ASSERT_EQ(load_module(context, path.c_str(), nullptr, 1), load_ok);
    EXPECT_EQ(first_sample_length(context), 1000);
}
#endif

TEST_F(Loader, NonAsciiFolderAndFileNames)
{
    fs::path unusual = folder / fs::path(u"Mödüle 曲 ñ");
    fs::create_directories(unusual);
    // Written under plain names first and then moved by std::filesystem, so the writer is not
    // asked to open a file with a non-ASCII name of its own.
    ASSERT_TRUE(write_med_file(writer_path(folder / "plain.med"), med2_plan("Unicode")));
    fs::rename(folder / "plain.med", unusual / fs::path(u"тест ß.med"));
    ASSERT_TRUE(write_bytes_file(writer_path(folder / "wave"), sample_bytes(640)));
    fs::rename(folder / "wave", unusual / "wave");

    std::u16string path = u16_path(unusual / fs::path(u"тест ß.med"));
    ASSERT_EQ(load_module(context, path.c_str(), nullptr, 1), load_ok);
    // Both files were moved, not copied, so no "wave" is left in the parent folder and 640 can
    // only come from the unusual one.
    EXPECT_EQ(first_sample_length(context), 640) << "the current directory was the unusual folder";
    EXPECT_EQ(fs::current_path(), start_directory);
}

// Each load depends on the current directory, which all threads share. If two loads overlapped,
// one could look for "wave" in the other's folder. Every folder therefore holds an instrument of
// its own length: 100, 200, 300 and 400 bytes.
TEST_F(Loader, ConcurrentLoadsUnderTheLockEachSeeTheirOwnFolder)
{
    init_loader_lock();
    init_loader_lock();  // a second init keeps the one lock
    enum { threads = 4, loads_per_thread = 64 };
    // Filled completely before any c_str() is taken: growing the vector can move the strings, and
    // short ones keep their characters inside the string object.
    std::vector<std::u16string> paths;
    for (int t = 0; t < threads; t++) {
        fs::path sub = folder / ("t" + std::to_string(t));
        paths.push_back(module_file(sub / "tune.med", med2_plan("Threaded")));
        bytes_file(sub / "wave", sample_bytes(100 + 100 * (size_t)t));
    }
    std::atomic<int> wrong{0};
    // Sized up front, because the threads keep pointers to its elements while the loop goes on
    // filling the rest.
    std::vector<load_worker> work(threads);
    std::vector<platform_thread*> workers;
    for (int t = 0; t < threads; t++) {
        work[t] = load_worker{paths[t].c_str(), 100 + 100 * t, loads_per_thread, &wrong};
        platform_thread* worker = nullptr;
        ASSERT_EQ(platform_thread_start(run_load_worker, &work[t], &worker), platform_ok);
        workers.push_back(worker);
    }
    for (platform_thread* w : workers) {
        EXPECT_TRUE(platform_thread_ended(w, 60000));
        platform_thread_close(w);
    }
    // Only after the workers have ended, since their loads still use the lock until then.
    delete_loader_lock();
    delete_loader_lock();  // and a second delete does nothing
    // Counts failed loads and wrong lengths together, out of 4 * 64 = 256 loads.
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(fs::current_path(), start_directory);

    // Without the lock a load still works.
    ASSERT_EQ(load_module(context, paths[0].c_str(), nullptr, 1), load_ok);
    EXPECT_EQ(first_sample_length(context), 100);
}

// Turns a stored instrument name into the relative path to open. Trailing blanks go, a backslash
// becomes a slash, control characters become dots and a long name is cut. Names that are empty,
// absolute or contain ".." give no file.
TEST(InstrumentFileName, TheNameLibxmpLooksUp)
{
    const struct {
        const char* stored;
        const char* file;  // null: no file is looked up
    } cases[] = {
        {"wave", "wave"},
        {"Wave  ", "Wave"},
        {"sub\\wave", "sub/wave"},
        {"ST-01:wave", "ST-01/wave"},
        {"a:b:c", "a/b:c"},
        {"\x01tab\tx\x7f", ".tab.x."},
        {"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"},
        {"", nullptr},
        {"   ", nullptr},
        {".", nullptr},
        {"a..b", nullptr},
        {"/etc/x", nullptr},
        {"\\x", nullptr},
        {":x", nullptr},
        {"a:", nullptr},
        {"a:/b", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        // Filled beforehand, so that a call that returns true without writing a name fails the
        // comparison.
        char file[instrument_file_name_capacity] = "untouched";
        bool looked_up = instrument_file_name((const unsigned char*)c.stored, (int)strlen(c.stored), file);
        if (!c.file) {
            EXPECT_FALSE(looked_up);
            // When the name is refused, the buffer's contents are left unspecified by this test.
            continue;
        }
        EXPECT_TRUE(looked_up);
        EXPECT_STREQ(file, c.file);
    }
}

// Case matters. "MED" counts only at the very start of the text, as " MED" shows, while "OctaMED"
// is also found in the middle, as in "xOctaMEDx". "Soundstudio" alone is enough.
TEST(IsMedType, MedAndOctaMedTextsOnly)
{
    struct type_case {
        const char* text;
        int med;
    } cases[] = {
        {"MED 1.12 MED2", 1}, {"MED 2.00 MED3", 1}, {"MED 2.10 MED4", 1}, {"MED 3.20 MMD0", 1},
        {"OctaMED 3.00 MMD1", 1}, {"OctaMED Soundstudio MMD2", 1}, {"MED Soundstudio 2.00 MMD3", 1},
        {"Soundstudio", 1}, {"xOctaMEDx", 1}, {"MED", 1},
        {"med 2.00 med3", 0}, {"octamed 3.00", 0}, {"soundstudio", 0}, {" MED", 0}, {"ME", 0},
        {"Protracker M.K.", 0}, {"", 0}, {nullptr, 0},
    };
    for (const type_case& c : cases) EXPECT_EQ(is_med_type(c.text), c.med) << (c.text ? c.text : "(null)");
}

TEST_F(Loader, SummaryOfAWrittenModule)
{
    med_module_design plan;
    plan.format = med_format_mmd1;
    plan.name = "Summary Test";
    plan.annotation = "Hello\nWorld";
    plan.channels = 8;
    // Three songs of falling length, so that their durations must come out in strictly falling
    // order without fixing exact times.
    plan.song_rows = {64, 32, 16};
    std::u16string path = module_file(folder / "summary.mmd1", plan);
    ASSERT_EQ(load_module(context, path.c_str(), nullptr, 1), load_ok);

    module_summary summary;
    // Filled with a pattern so that any entry the build fails to write shows up, above all in the
    // song tables behind the last song.
    memset(&summary, 0x5A, sizeof summary);
    summary.comment = nullptr;
    ASSERT_EQ(build_module_summary(context, &summary), load_ok);
    xmp_module_info info;
    // Read from the same loaded module, as the reference the copied values are compared with.
    xmp_get_module_info(context, &info);

    EXPECT_STREQ(summary.name, "Summary Test");
    EXPECT_STREQ(summary.type, info.mod->type);
    EXPECT_TRUE(is_med_type(summary.type));
    EXPECT_EQ(summary.channels, 8);
    EXPECT_EQ(summary.channels, info.mod->chn);
    EXPECT_EQ(summary.patterns, info.mod->pat);
    EXPECT_EQ(summary.instruments, info.mod->ins);
    EXPECT_EQ(summary.samples, info.mod->smp);
    ASSERT_NE(summary.comment, nullptr);
    EXPECT_STREQ(summary.comment, "Hello\nWorld");
    ASSERT_EQ(summary.song_count, 3);
    ASSERT_EQ(info.num_sequences, 3);
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(summary.song_durations[i], info.seq_data[i].duration) << i;
        EXPECT_EQ(summary.song_entry_points[i], info.seq_data[i].entry_point) << i;
    }
    EXPECT_GT(summary.song_durations[2], 0);
    EXPECT_GT(summary.song_durations[0], summary.song_durations[1]);
    EXPECT_GT(summary.song_durations[1], summary.song_durations[2]);
    EXPECT_EQ(summary.song_entry_points[0], 0);
    EXPECT_LT(summary.song_entry_points[0], summary.song_entry_points[1]);
    EXPECT_LT(summary.song_entry_points[1], summary.song_entry_points[2]);
    // The unused rest of both tables must be cleared, not left with the pattern from above.
    for (int i = 3; i < summary_max_songs; i++) {
        EXPECT_EQ(summary.song_durations[i], 0) << i;
        EXPECT_EQ(summary.song_entry_points[i], 0) << i;
    }
    free_module_summary(&summary);
    EXPECT_EQ(summary.comment, nullptr);
    EXPECT_EQ(summary.song_count, 3) << "freeing releases the comment only";
}

// Checks exact milliseconds. The designed modules are built to given lengths, and both the summary
// and song_length_ms must return those lengths unchanged.
TEST_F(Loader, SummaryOfSongsOfKnownLengths)
{
    const std::vector<int> lengths = {1000, 2000, 3000, 450, 120000};
    for (med_format format : {med_format_mmd0, med_format_mmd1, med_format_mmd2, med_format_mmd3}) {
        SCOPED_TRACE((int)format);
        med_module_design plan = med_design_with_song_lengths(format, lengths);
        ASSERT_EQ(plan.song_rows.size(), lengths.size());
        std::u16string path = module_file(folder / "songs.med", plan);
        ASSERT_EQ(load_module(context, path.c_str(), nullptr, 1), load_ok);
        module_summary summary = {};
        ASSERT_EQ(build_module_summary(context, &summary), load_ok);
        ASSERT_EQ(summary.song_count, 5);
        // Starts below 0, so the first entry point, which is 0, also passes the strictly rising
        // check.
        int32_t previous_entry = -1;
        for (int i = 0; i < 5; i++) {
            EXPECT_EQ(summary.song_durations[i], lengths[i]) << i;
            EXPECT_GT(summary.song_entry_points[i], previous_entry) << i;
            previous_entry = summary.song_entry_points[i];
            EXPECT_EQ(song_length_ms(&summary, 0, i), lengths[i]);
        }
        EXPECT_EQ(summary.song_entry_points[0], 0);
        // With play_all set the index is ignored and the songs are added up: 1000 + 2000 + 3000 +
        // 450 + 120000 = 126450.
        EXPECT_EQ(song_length_ms(&summary, 1, 3), 126450);
        free_module_summary(&summary);
    }
}

// Adds the three older MED formats to the MMD ones. Exact lengths are not checked here, only that
// a single song with some duration is found and that its type text passes as MED.
TEST_F(Loader, SummaryOfEveryWrittenFormat)
{
    for (med_format format : {med_format_med2, med_format_med3, med_format_med4, med_format_mmd0, med_format_mmd1,
                              med_format_mmd2, med_format_mmd3}) {
        SCOPED_TRACE((int)format);
        med_module_design plan;
        plan.format = format;
        plan.name = "Format";
        std::u16string path = module_file(folder / "format.med", plan);
        bytes_file(folder / "wave", sample_bytes(64));
        ASSERT_EQ(load_module(context, path.c_str(), nullptr, 1), load_ok);
        module_summary summary = {};
        ASSERT_EQ(build_module_summary(context, &summary), load_ok);
        xmp_module_info info;
        xmp_get_module_info(context, &info);
        EXPECT_STREQ(summary.type, info.mod->type);
        EXPECT_TRUE(is_med_type(summary.type));
        EXPECT_EQ(summary.song_count, 1);
        EXPECT_GT(summary.song_durations[0], 0);
        free_module_summary(&summary);
    }
}

TEST_F(Loader, SummaryCommentIsCutAndEmptyMeansNone)
{
    struct comment_case {
        // A comment is kept up to 16384 bytes, not counting the terminator. The cases lie well
        // above, exactly at and just below that limit, then at one byte and at none.
        size_t length;
        size_t kept;
    } cases[] = {{20000, 16384}, {16384, 16384}, {16383, 16383}, {1, 1}, {0, 0}};
    for (const comment_case& c : cases) {
        SCOPED_TRACE(c.length);
        med_module_design plan;
        plan.format = med_format_mmd1;
        // Running letters instead of one repeated letter, so that text taken from the wrong offset
        // would not compare equal.
        for (size_t i = 0; i < c.length; i++) plan.annotation += (char)('a' + i % 26);
        std::u16string path = module_file(folder / "comment.med", plan);
        ASSERT_EQ(load_module(context, path.c_str(), nullptr, 1), load_ok);
        module_summary summary = {};
        ASSERT_EQ(build_module_summary(context, &summary), load_ok);
        if (c.kept == 0) {
            // Having no comment is shown by a null pointer, not by an empty string, so users of a
            // summary must test for null.
            EXPECT_EQ(summary.comment, nullptr);
        } else {
            ASSERT_NE(summary.comment, nullptr);
            EXPECT_EQ(strlen(summary.comment), c.kept);
            EXPECT_EQ(std::string(summary.comment), plan.annotation.substr(0, c.kept));
        }
        free_module_summary(&summary);
    }
}

TEST_F(Loader, SummaryNameIsCutToSixtyThreeBytes)
{
    med_module_design plan;
    plan.format = med_format_mmd1;
    // 63 bytes is the longest name that fits with its terminator, which then takes the last place,
    // index 63.
    plan.name = std::string(63, 'N');
    std::u16string path = module_file(folder / "long.med", plan);
    ASSERT_EQ(load_module(context, path.c_str(), nullptr, 1), load_ok);
    module_summary summary = {};
    ASSERT_EQ(build_module_summary(context, &summary), load_ok);
    EXPECT_EQ(std::string(summary.name), std::string(63, 'N'));
    EXPECT_EQ(summary.name[63], 0);
    free_module_summary(&summary);
}

// Null arguments are refused before anything is written. With a valid context but no loaded
// module, the record is cleared and the result is load_not_med.
TEST_F(Loader, SummaryNeedsALoadedMedModule)
{
    module_summary summary;
    memset(&summary, 0x5A, sizeof summary);
    EXPECT_EQ(build_module_summary(nullptr, &summary), load_not_opened);
    EXPECT_EQ((unsigned char)summary.name[0], 0x5A) << "the record is not touched";
    EXPECT_EQ(build_module_summary(context, nullptr), load_not_opened);

    EXPECT_EQ(build_module_summary(context, &summary), load_not_med);  // nothing loaded
    module_summary zero = {};
    // Compares the whole record, so the comment pointer is known to be null and a later
    // free_module_summary does no harm.
    EXPECT_EQ(memcmp(&summary, &zero, sizeof summary), 0);

    free_module_summary(nullptr);
}

// Works on a hand-made info record instead of a loaded file, because real modules would hardly
// produce these values: an unterminated name, negative durations, more sequences than the summary
// has room for and an overlong comment.
TEST(SummarizeModuleInfo, ClampsWhatLibxmpHandsOut)
{
    xmp_module mod;
    memset(&mod, 0, sizeof mod);
    memset(mod.name, 'n', sizeof mod.name);  // no terminator at all
    // 21 bytes: the 13 characters of the type, a zero, "behind" and the final zero.
    memcpy(mod.type, "MED 2.00 MED3\0behind", 21);
    // Occupies the last byte of the field, so the copy only ends in a zero if the summary puts one
    // there itself.
    mod.type[63] = 'z';
    mod.chn = 4;
    mod.pat = 7;
    mod.ins = 31;
    mod.smp = 30;
    std::vector<xmp_sequence> sequences(300);
    // An entry is {entry point, duration}. Every third one, starting with the first, gets -5,
    // which the summary has to turn into 0.
    for (int i = 0; i < 300; i++) sequences[i] = xmp_sequence{i, i % 3 == 0 ? -5 : 1000 * i};
    std::string long_comment(20000, 'c');

    xmp_module_info info;
    memset(&info, 0, sizeof info);
    info.mod = &mod;
    info.comment = &long_comment[0];
    info.num_sequences = 300;
    info.seq_data = sequences.data();

    module_summary summary = {};
    ASSERT_EQ(summarize_module_info(&info, &summary), load_ok);
    EXPECT_EQ(memcmp(summary.name, mod.name, 63), 0);
    EXPECT_EQ(summary.name[63], 0);
    EXPECT_EQ(memcmp(summary.type, "MED 2.00 MED3\0behind", 21), 0) << "bytes behind the terminator are copied";
    EXPECT_EQ(summary.type[63], 0);
    EXPECT_EQ(summary.channels, 4);
    EXPECT_EQ(summary.patterns, 7);
    EXPECT_EQ(summary.instruments, 31);
    EXPECT_EQ(summary.samples, 30);
    // 300 sequences are cut to 255, and the first 255 are the ones kept.
    EXPECT_EQ(summary.song_count, 255);
    for (int i = 0; i < 255; i++) {
        EXPECT_EQ(summary.song_durations[i], i % 3 == 0 ? 0 : 1000 * i) << i;
        EXPECT_EQ(summary.song_entry_points[i], i) << i;
    }
    ASSERT_NE(summary.comment, nullptr);
    EXPECT_EQ(strlen(summary.comment), 16384u);
    free_module_summary(&summary);

    // No sequence reported: still one song, from the table's first entry.
    info.num_sequences = 0;
    sequences[0] = xmp_sequence{2, 4321};
    info.comment = (char*)"";
    // The summary still holds the 255 songs from the first part, so the zero expected in entry 1
    // shows that the old table was cleared.
    ASSERT_EQ(summarize_module_info(&info, &summary), load_ok);
    EXPECT_EQ(summary.song_count, 1);
    EXPECT_EQ(summary.song_durations[0], 4321);
    EXPECT_EQ(summary.song_entry_points[0], 2);
    EXPECT_EQ(summary.song_durations[1], 0);
    EXPECT_EQ(summary.comment, nullptr) << "an empty comment is none";

    // No table at all: the songs are counted, their lengths stay 0.
    info.num_sequences = 2;
    info.seq_data = nullptr;
    ASSERT_EQ(summarize_module_info(&info, &summary), load_ok);
    EXPECT_EQ(summary.song_count, 2);
    EXPECT_EQ(summary.song_durations[0], 0);

    // Refused records stay all zero, whatever they held before.
    module_summary zero = {};
    memcpy(mod.type, "Protracker M.K.", 16);
    // The pattern also lands in the comment pointer. A summary that tried to free the old comment
    // would fail here, so releasing it before reuse is up to the caller.
    memset(&summary, 0x5A, sizeof summary);
    EXPECT_EQ(summarize_module_info(&info, &summary), load_not_med);
    EXPECT_EQ(memcmp(&summary, &zero, sizeof summary), 0);
    // An info record without a module gives the same result as a module of another type.
    info.mod = nullptr;
    memset(&summary, 0x5A, sizeof summary);
    EXPECT_EQ(summarize_module_info(&info, &summary), load_not_med);
    EXPECT_EQ(memcmp(&summary, &zero, sizeof summary), 0);
}

// An index outside the counted songs, negative or too large, falls back to the first song. Any
// nonzero play_all gives the total, 60000 + 90000 + 30000 = 180000, whatever the index.
TEST(SongLength, OneSongOrAllOfThem)
{
    module_summary summary = {};
    summary.song_count = 3;
    summary.song_durations[0] = 60000;
    summary.song_durations[1] = 90000;
    summary.song_durations[2] = 30000;
    summary.song_durations[3] = 777;  // behind the count: never counted
    struct length_case {
        int play_all;
        int32_t index;
        int32_t length;
    } cases[] = {
        {0, 0, 60000}, {0, 1, 90000}, {0, 2, 30000}, {0, -1, 60000}, {0, 3, 60000}, {0, INT32_MIN, 60000},
        {1, 0, 180000}, {1, 2, 180000}, {7, -1, 180000},
    };
    for (const length_case& c : cases)
        EXPECT_EQ(song_length_ms(&summary, c.play_all, c.index), c.length) << c.play_all << " " << c.index;

    EXPECT_EQ(song_length_ms(nullptr, 0, 0), 0);
    module_summary cleared = {};
    // With no songs counted, both the single length and the total are 0.
    EXPECT_EQ(song_length_ms(&cleared, 0, 0), 0);
    EXPECT_EQ(song_length_ms(&cleared, 1, 0), 0);
}

TEST(SongLength, SumIsClampedInsteadOfOverflowing)
{
    module_summary summary = {};
    summary.song_count = 2;
    summary.song_durations[0] = 2000000000;
    summary.song_durations[1] = 2000000000;
    // The true sum of 4000000000 does not fit in 32 bits, so the largest value is returned.
    EXPECT_EQ(song_length_ms(&summary, 1, 0), INT32_MAX);
    // A single song is returned as it is; clamping concerns the sum only.
    EXPECT_EQ(song_length_ms(&summary, 0, 1), 2000000000);

    summary.song_count = 255;
    for (int i = 0; i < 255; i++) summary.song_durations[i] = 10000000;
    // 255 * 10000000 = 2550000000: many moderate songs exceed the limit just as two huge ones do.
    EXPECT_EQ(song_length_ms(&summary, 1, 0), INT32_MAX);
    for (int i = 1; i < 255; i++) summary.song_durations[i] = 8000000;
    // The last 254 songs add up to 2032000000, so the first gets the remaining 115483647 and the
    // total is exactly INT32_MAX. The next steps move the total one below and then one above that
    // limit.
    summary.song_durations[0] = INT32_MAX - 254 * 8000000;
    EXPECT_EQ(song_length_ms(&summary, 1, 0), INT32_MAX) << "exactly the largest sum still fits";
    summary.song_durations[0] -= 1;
    EXPECT_EQ(song_length_ms(&summary, 1, 0), INT32_MAX - 1);
    summary.song_durations[0] += 2;
    EXPECT_EQ(song_length_ms(&summary, 1, 0), INT32_MAX) << "one more is clamped, not wrapped";
}
