// Describing a 1 GiB file that starts with a module: the cost should be the module's, not the
// file's. Beside it, libxmp's own load of the same path (with samples skipped, as describing
// does). The file is sparse, made in a scratch folder and deleted afterwards.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include <xmp.h>

#include "plugin/describe_hook.h"
#include "module/med_header.h"
#include "support/med_writer.h"
#include "support/test_folder.h"

namespace fs = std::filesystem;

namespace {

struct large_file {
    std::u16string wide;
    std::string narrow;
};

void describe(benchmark::State& state, const large_file* file)
{
    char16_t title[2048];
    int length = 0;
    for (auto _ : state) {
        describe_file(file->wide.c_str(), title, &length);
        benchmark::DoNotOptimize(length);
    }
    if (length <= 0) state.SkipWithError("the module at the start of the file was not described");
}

void recognize(benchmark::State& state, const large_file* file)
{
    int claimed = 0;
    for (auto _ : state) benchmark::DoNotOptimize(claimed = recognize_file(file->wide.c_str()));
    if (!claimed) state.SkipWithError("not claimed");
}

void libxmp_load_skip(benchmark::State& state, const large_file* file)
{
    for (auto _ : state) {
        xmp_context context = xmp_create_context();
        xmp_set_player(context, XMP_PLAYER_SMPCTL, XMP_SMPCTL_SKIP);
        int result = xmp_load_module(context, (char*)file->narrow.c_str());
        benchmark::DoNotOptimize(result);
        xmp_free_context(context);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    fs::path scratch = make_test_folder("large");
    fs::path path = scratch / "large.mmd1";
    med_module_design plan = med_design_with_song_lengths(med_format_mmd1, {2000, 1000});
    std::error_code error;
    if (scratch.empty() || !write_med_file(path.string(), plan)) {
        fprintf(stderr, "cannot write the module\n");
        return 1;
    }
    fs::resize_file(path, (uintmax_t)1 << 30, error);  // sparse: the rest reads as zeros
    if (error) {
        fprintf(stderr, "cannot grow the file to 1 GiB: %s\n", error.message().c_str());
        remove_test_folder(scratch);
        return 1;
    }
    large_file file{path.u16string(), path.string()};
    benchmark::RegisterBenchmark("large_file/describe_file/1GiB", describe, &file)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("large_file/recognize_file/1GiB", recognize, &file)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("large_file/libxmp_load_skip/1GiB", libxmp_load_skip, &file)
        ->Unit(benchmark::kMillisecond)->Iterations(2);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    remove_test_folder(scratch);
    return 0;
}
