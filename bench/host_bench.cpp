// The host program's whole play run against libxmp's plain rendering loop. Each iteration
// runs `velloq_host play MODULE --out FILE.wav` (not real time, into the bench's own folder)
// as its own process, start to exit; then the same module rendered with nothing but
// xmp_play_buffer in 576-frame blocks, once in a process of its own (this program again,
// with --render) and once in this process. Reported per module, medians of the iterations:
//   host_ms                the host process's wall time
//   loop_ms, loop_process_ms  the loop's, in this process and as a process of its own
//   ratio, ratio_process   host_ms against each (the goal is at most 1.15)
//   ratio_cpu              the host process's CPU time (all its threads, user and system)
//                          against the loop process's, which other load on the machine
//                          does not inflate
// On a busy machine a newly started process gets the CPU before this long-running one, so
// there ratio_process and ratio_cpu are the fair figures.
#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <sys/resource.h>

#include <stdio.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "libxmp_loop.h"
#include "support/process_runner.h"
#include "support/test_folder.h"

namespace {

struct bench_module {
    std::string name;
    std::string path;
};

std::filesystem::path folder;
std::string plugin;
std::string self;  // this program, for the loop in a process of its own
std::vector<bench_module> modules;

double children_cpu_seconds(void)
{
    struct rusage usage;
    getrusage(RUSAGE_CHILDREN, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    size_t n = values.size();
    return n == 0 ? 0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double run_seconds(const std::vector<std::string>& arguments, double* cpu_seconds, std::string* error)
{
    double cpu_before = children_cpu_seconds();
    auto started = std::chrono::steady_clock::now();
    process_result r = run_process(arguments, folder.string());
    double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    *cpu_seconds = children_cpu_seconds() - cpu_before;
    if (r.exit_code != 0) *error = arguments[0] + " failed: " + r.err;
    return wall;
}

void BM_HostPlay(benchmark::State& state, const bench_module* module)
{
    std::vector<double> host_wall, host_cpu, loop_wall, process_wall, process_cpu;
    for (auto _ : state) {
        std::string error;
        double cpu = 0;
        host_wall.push_back(run_seconds(
            {VELLOQ_HOST_FILE, "--plugin", plugin, "play", module->path, "--out", (folder / "out.wav").string()},
            &cpu, &error));
        host_cpu.push_back(cpu);
        process_wall.push_back(run_seconds({self, "--render", module->path}, &cpu, &error));
        process_cpu.push_back(cpu);
        int64_t bytes = 0;
        loop_wall.push_back(libxmp_loop_seconds(module->path, &bytes, &cpu));
        if (bytes == 0) error = "libxmp did not load the module";
        if (!error.empty()) {
            state.SkipWithError(error.c_str());
            return;
        }
        state.SetIterationTime(host_wall.back());
    }
    state.counters["host_ms"] = median(host_wall) * 1e3;
    state.counters["loop_ms"] = median(loop_wall) * 1e3;
    state.counters["loop_process_ms"] = median(process_wall) * 1e3;
    state.counters["ratio"] = median(host_wall) / median(loop_wall);
    state.counters["ratio_process"] = median(host_wall) / median(process_wall);
    state.counters["ratio_cpu"] = median(host_cpu) / median(process_cpu);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::string(argv[1]) == "--render") {
        int64_t bytes = 0;
        double cpu = 0;
        return libxmp_loop_seconds(argv[2], &bytes, &cpu) > 0 && bytes > 0 ? 0 : 1;
    }
    self = std::filesystem::canonical("/proc/self/exe").string();
    folder = make_test_folder("host-bench");
    // A copy of its own, so that no settings file of a user changes what it renders.
    std::filesystem::path copy = folder / std::filesystem::path(VELLOQ_PLUGIN_FILE).filename();
    std::error_code error;
    std::filesystem::copy_file(VELLOQ_PLUGIN_FILE, copy, error);
    plugin = copy.string();
    const char* corpus = getenv("VELLOQ_CORPUS_DIR");
    std::string med = std::string(corpus && corpus[0] ? corpus : VELLOQ_CORPUS_DIR) + "/med";
    for (const char* file : {"transition.med", "Jarre-Like.MED", "mmdc.TTUNE"}) {
        std::string path = std::filesystem::absolute(med + "/" + file).string();
        if (std::filesystem::exists(path)) modules.push_back({file, path});
        else fprintf(stderr, "skipped %s: not in %s (the corpus beside the checkout)\n", file, med.c_str());
    }
    for (const bench_module& m : modules)
        benchmark::RegisterBenchmark(("host_play/" + m.name).c_str(), BM_HostPlay, &m)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(7);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    remove_test_folder(folder);
    return 0;
}
