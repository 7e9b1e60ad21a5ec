// What describe_file costs for a file that is not playing, beside what libxmp alone takes to
// load the same file without samples (the floor) and with them.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include <xmp.h>

#include "plugin/describe_hook.h"
#include "support/med_writer.h"
#include "support/test_folder.h"

namespace fs = std::filesystem;

namespace {

// One file in the forms its users need: wide for describe_file, narrow for libxmp, and path for
// the benchmark's name.
struct bench_file {
    fs::path path;
    std::u16string wide;
    std::string narrow;
};

// The length outlives the loop, so the check after it judges the last call alone: a negative value
// marks the benchmark as failed, while zero passes.
void describe(benchmark::State& state, const bench_file* file)
{
    // describe_file is given no buffer size, so this array has to hold the longest title it
    // writes.
    char16_t title[2048];
    int length = 0;
    for (auto _ : state) {
        describe_file(file->wide.c_str(), title, &length);
        benchmark::DoNotOptimize(length);
    }
    if (length < 0) state.SkipWithError("file did not load");
}

// Creating and freeing the context is timed along with the load, so each iteration starts from a
// fresh context and carries nothing over from the one before.
void libxmp_load(benchmark::State& state, const bench_file* file, int skip_samples)
{
    for (auto _ : state) {
        xmp_context context = xmp_create_context();
        // Must come before the load, because libxmp consults the sample control while loading.
        xmp_set_player(context, XMP_PLAYER_SMPCTL, skip_samples ? XMP_SMPCTL_SKIP : 0);
        int result = xmp_load_module(context, file->narrow.c_str());
        benchmark::DoNotOptimize(result);
        xmp_free_context(context);
    }
}

void libxmp_load_skip(benchmark::State& state, const bench_file* file) { libxmp_load(state, file, 1); }
void libxmp_load_samples(benchmark::State& state, const bench_file* file) { libxmp_load(state, file, 0); }

// The whole set in one iteration, for one ratio over all files.
void describe_all(benchmark::State& state, const std::vector<bench_file>* files)
{
    char16_t title[2048];
    int length = 0;
    for (auto _ : state)
        for (const bench_file& file : *files) {
            describe_file(file.wide.c_str(), title, &length);
            benchmark::DoNotOptimize(length);
        }
}

// Same steps per file as libxmp_load, so that its time can be set against describe_all's over the
// same list.
void libxmp_load_all(benchmark::State& state, const std::vector<bench_file>* files, int skip_samples)
{
    for (auto _ : state)
        for (const bench_file& file : *files) {
            xmp_context context = xmp_create_context();
            xmp_set_player(context, XMP_PLAYER_SMPCTL, skip_samples ? XMP_SMPCTL_SKIP : 0);
            int result = xmp_load_module(context, file.narrow.c_str());
            benchmark::DoNotOptimize(result);
            xmp_free_context(context);
        }
}

// Without the corpus: modules of every written format, of a few sizes.
void write_fallback_files(const fs::path& folder, std::vector<bench_file>* files)
{
    struct fallback {
        const char* name;
        med_format format;
        int channels;
        // Rows of each song, one entry per song: {256, 128, 64} makes a module of three songs.
        std::vector<int> songs;
    } modules[] = {
        {"small.mmd0", med_format_mmd0, 4, {64}},
        {"songs.mmd1", med_format_mmd1, 8, {256, 128, 64}},
        {"wide.mmd2", med_format_mmd2, 16, {512}},
        {"long.mmd3", med_format_mmd3, 8, {2048, 1024}},
        {"old.med", med_format_med4, 4, {256}},
    };
    for (const fallback& m : modules) {
        med_module_design plan;
        plan.format = m.format;
        plan.channels = m.channels;
        plan.song_rows = m.songs;
        // Eight instruments of length 32768 give each module 262144 in total, whatever its
        // channels or songs.
        plan.instruments.resize(8);
        for (size_t i = 0; i < plan.instruments.size(); i++) {
            plan.instruments[i].name = "inst" + std::to_string(i);
            plan.instruments[i].length = 32768;  // enough sample data for skipping it to matter
        }
        fs::path file = folder / m.name;
        // A module that could not be written is left out of the list and so gets no benchmark.
        if (write_med_file(file.string(), plan)) files->push_back({file, file.u16string(), file.string()});
    }
}

}  // namespace

int main(int argc, char** argv)
{
    // Runs before argv is examined because it removes the flags it recognizes: after
    // "--benchmark_filter=all --writer-modules", the second argument has become argv[1].
    benchmark::Initialize(&argc, argv);
    std::vector<bench_file> files;
    fs::path corpus = fs::path(VELLOQ_CORPUS_DIR) / "med";
    // Stays empty when the corpus is measured; only the fallback branch creates a folder.
    fs::path scratch;
    std::error_code error;
    // --writer-modules: measure the written modules even where the corpus is present.
    bool writer_modules = argc > 1 && std::string(argv[1]) == "--writer-modules";
    // With the error code, a missing corpus yields false instead of an exception and leads to the
    // written modules. A corpus folder that exists but is empty does not.
    if (!writer_modules && fs::is_directory(corpus, error)) {
        for (const fs::directory_entry& entry : fs::directory_iterator(corpus, error))
            if (entry.is_regular_file()) files.push_back({entry.path(), entry.path().u16string(), entry.path().string()});
    } else {
        scratch = make_test_folder("bench");
        write_fallback_files(scratch, &files);
    }
    // The benchmarks keep pointers into this vector, so it must be complete by now and stay
    // unchanged until they have run.
    for (const bench_file& file : files) {
        std::string name = file.path.filename().string();
        benchmark::RegisterBenchmark(("describe_file/" + name).c_str(), describe, &file);
        benchmark::RegisterBenchmark(("libxmp_load_skip/" + name).c_str(), libxmp_load_skip, &file);
        benchmark::RegisterBenchmark(("libxmp_load_samples/" + name).c_str(), libxmp_load_samples, &file);
    }
    benchmark::RegisterBenchmark("all/describe_file", describe_all, &files);
    // The last argument is skip_samples: 1 here for the floor, 0 below for the full load.
    benchmark::RegisterBenchmark("all/libxmp_load_skip", libxmp_load_all, &files, 1);
    benchmark::RegisterBenchmark("all/libxmp_load_samples", libxmp_load_all, &files, 0);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Only after the run, since the files are opened while the benchmarks execute, not when they
    // are registered.
    remove_test_folder(scratch);
    return 0;
}
