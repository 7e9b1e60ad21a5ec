// The plug-in's whole decode path against libxmp's own plain rendering loop, on the same
// modules in the same run. Each iteration plays a module from the play hook to its last
// write (an output that always has room and a clock that keeps up with whatever it is fed),
// then renders it again with nothing but xmp_play_buffer. Reported per module:
//   ratio        libxmp's best time / the plug-in's best time (1.0 means no overhead at all);
//                ratio_mean the same from the mean times; ratio_cpu from the CPU time of the
//                threads that did the work (play hook + decode thread against the loop's),
//                which other load on the machine does not inflate
//   realtime_x   the module's duration / the plug-in's time
//   first_write_us  play hook to the first write
// and separately the delay from a set-output-time call to the output's flush, per corpus
// module what a seek to the exact time costs against libxmp's own seek (seek_cost), and what
// the A500 filter costs per 576-frame decode block (amiga_filter_block).
#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <time.h>
#include <string.h>
#include <xmp.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>
#include <string>
#include <vector>

#include "base/plugin_record.h"
#include "libxmp_loop.h"
#include "platform/linux/headless.h"
#include "playback/amiga_filter.h"
#include "playback/echo_mixer.h"
#include "playback/play_stop.h"
#include "settings/player_settings.h"
#include "support/med_writer.h"
#include "support/test_folder.h"
#include "plugin/plugin_entry.h"

namespace {

using bench_clock = std::chrono::steady_clock;

// ---- a host that costs nothing --------------------------------------------------------------

std::atomic<int64_t> bytes_written{0};
std::atomic<int64_t> first_write_ns{0};
std::atomic<int64_t> last_write_ns{0};
std::atomic<int64_t> flush_ns{0};
std::atomic<int64_t> writer_cpu_ns{0};  // CPU time of the decode thread when it reported the end
std::atomic<int64_t> can_write_cpu_ns{0};  // CPU time of the decode thread at its last can_write
std::atomic<int64_t> seek_cpu_ns{0};
std::atomic<int> ended{0};
std::atomic<int> room{1 << 20};

int64_t now_ns(void)
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(bench_clock::now().time_since_epoch()).count();
}

int VQ_HOOK out_open(int, int, int, int, int) { return 0; }
void VQ_HOOK out_close(void) {}
int VQ_HOOK out_write(char*, int count)
{
    int64_t t = now_ns();
    if (bytes_written.fetch_add(count) == 0) first_write_ns.store(t);
    last_write_ns.store(t);
    return 0;
}
int VQ_HOOK out_can_write(void)
{
    can_write_cpu_ns.store(bench_thread_cpu_ns());
    return room.load();
}
int VQ_HOOK out_is_playing(void) { return 0; }
int VQ_HOOK out_pause(int) { return 0; }
void VQ_HOOK out_set_volume(int) {}
void VQ_HOOK out_set_pan(int) {}
void VQ_HOOK out_flush(int)
{
    // The decode thread's CPU time since it last asked for room: what serving the request took.
    seek_cpu_ns.store(bench_thread_cpu_ns() - can_write_cpu_ns.load());
    flush_ns.store(now_ns());
}
int VQ_HOOK out_output_time(void) { return (int)(bytes_written.load() / 176); }
int VQ_HOOK out_written_time(void) { return (int)(bytes_written.load() / 176); }

output_module fast_output = {
    0, nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  out_open, out_close, out_write, out_can_write, out_is_playing, out_pause, out_set_volume, out_set_pan,
    out_flush, out_output_time, out_written_time,
};

void on_post(void*, unsigned message, uintptr_t, intptr_t)
{
    // Posted on the decode thread right after its last write: its CPU time is the decode's.
    if (message != host_message_end_of_stream) return;
    writer_cpu_ns.store(bench_thread_cpu_ns());
    ended.store(1);
}
headless_host_window window = {headless_host_window_magic, on_post, nullptr, nullptr, nullptr};

void install_host(void)
{
    the_plugin.main_window = &window;
    the_plugin.output = &fast_output;
}

void reset_output(void)
{
    bytes_written.store(0);
    first_write_ns.store(0);
    last_write_ns.store(0);
    flush_ns.store(0);
    ended.store(0);
}

// ---- modules --------------------------------------------------------------------------------

struct bench_module {
    std::string name;
    std::string path;
};

std::filesystem::path module_folder;
std::vector<bench_module> modules;
std::vector<bench_module> seek_modules;  // every corpus module

// A busy module: every track plays a note every other row, from several waveforms.
med_module_design busy_tune(med_format format, int channels, int seconds, int echo_type)
{
    med_module_design tune = med_design_with_song_lengths(format, {seconds * 1000});
    tune.channels = channels;
    tune.instruments.clear();
    const med_waveform waves[] = {med_wave_square, med_wave_saw, med_wave_triangle, med_wave_sine, med_wave_noise};
    for (int i = 0; i < 5; i++) {
        med_instrument instrument;
        instrument.name = "wave" + std::to_string(i);
        instrument.waveform = waves[i];
        instrument.cycle_length = 16 + 8 * i;
        instrument.volume = 48;
        tune.instruments.push_back(instrument);
    }
    int rows = tune.song_rows[0];
    std::vector<med_cell> cells((size_t)rows * channels);
    for (int row = 0; row < rows; row += 2)
        for (int channel = 0; channel < channels; channel++) {
            med_cell& cell = cells[(size_t)row * channels + channel];
            cell.note = (uint8_t)(13 + (row * 7 + channel * 5) % 36);
            cell.instrument = (uint8_t)(1 + (row / 2 + channel) % 5);
        }
    tune.song_notes = {cells};
    tune.echo_type = (uint8_t)echo_type;
    tune.echo_depth = 3;
    tune.echo_length = 150;
    tune.track_pans = true;
    tune.track_pan_values.assign((size_t)channels, 0);
    return tune;
}

void make_modules(void)
{
    module_folder = make_test_folder("decode-bench");
    struct {
        const char* name;
        med_format format;
        int channels, seconds, echo;
    } made[] = {
        {"mmd0_4ch_60s", med_format_mmd0, 4, 60, 0},
        {"mmd1_8ch_60s", med_format_mmd1, 8, 60, 0},
        {"mmd3_16ch_echo_60s", med_format_mmd3, 16, 60, 1},
    };
    for (auto& m : made) {
        std::string path = writer_path(module_folder / (std::string(m.name) + ".med"));
        if (write_med_file(path, busy_tune(m.format, m.channels, m.seconds, m.echo))) modules.push_back({m.name, path});
    }
    const char* corpus = getenv("VELLOQ_CORPUS_DIR");
    std::string med = std::string(corpus && corpus[0] ? corpus : "../shared/corpus") + "/med";
    for (const char* file : {"Synth-a-sysmic.med", "transition.med", "Jarre-Like.MED"}) {
        std::string path = med + "/" + file;
        if (std::filesystem::exists(path)) modules.push_back({file, path});
    }
    // Every corpus module for the seek's cost, in a fixed order.
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(med, error))
        if (entry.is_regular_file()) seek_modules.push_back({entry.path().filename().string(), entry.path().string()});
    std::sort(seek_modules.begin(), seek_modules.end(),
              [](const bench_module& a, const bench_module& b) { return a.name < b.name; });
}

// ---- benchmarks -----------------------------------------------------------------------------

void BM_DecodePath(benchmark::State& state, const bench_module* module)
{
    install_host();
    room.store(1 << 20);
    std::u16string wide;
    for (char c : module->path) wide.push_back((char16_t)(unsigned char)c);
    double plugin_total = 0, libxmp_total = 0, first_write_total = 0;
    double plugin_best = 1e9, libxmp_best = 1e9, plugin_cpu = 0, libxmp_cpu = 0;
    int64_t libxmp_bytes = 0, plugin_bytes = 0;
    for (auto _ : state) {
        reset_output();
        int64_t started = now_ns();
        int64_t hook_cpu_started = bench_thread_cpu_ns();
        int play_result = the_plugin.play(wide.c_str());
        int64_t hook_cpu = bench_thread_cpu_ns() - hook_cpu_started;
        if (play_result != 0) {
            state.SkipWithError("play failed");
            return;
        }
        while (!ended.load()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        double plugin = (last_write_ns.load() - started) * 1e-9;
        first_write_total += (first_write_ns.load() - started) * 1e-9;
        plugin_bytes = bytes_written.load();
        plugin_cpu += (hook_cpu + writer_cpu_ns.load()) * 1e-9;
        the_plugin.stop();
        state.SetIterationTime(plugin);
        plugin_total += plugin;
        if (plugin < plugin_best) plugin_best = plugin;
        double libxmp_cpu_seconds = 0;
        double libxmp = libxmp_loop_seconds(module->path, &libxmp_bytes, &libxmp_cpu_seconds);
        libxmp_cpu += libxmp_cpu_seconds;
        libxmp_total += libxmp;
        if (libxmp < libxmp_best) libxmp_best = libxmp;
    }
    if (plugin_bytes != libxmp_bytes) state.SkipWithError("the two paths rendered different amounts");
    double iterations = (double)state.iterations();
    double seconds_of_audio = plugin_bytes / 176400.0;
    // Best of the iterations against best: other work on a shared machine only ever adds time.
    state.counters["ratio"] = libxmp_best / plugin_best;
    state.counters["ratio_mean"] = libxmp_total / plugin_total;
    state.counters["ratio_cpu"] = libxmp_cpu / plugin_cpu;
    state.counters["realtime_x"] = seconds_of_audio * iterations / plugin_total;
    state.counters["libxmp_realtime_x"] = seconds_of_audio * iterations / libxmp_total;
    state.counters["first_write_us"] = first_write_total / iterations * 1e6;
    state.counters["audio_s"] = seconds_of_audio;
}

// Delay from set-output-time to the flush. busy: the output always has room, so the thread
// is rendering when the seek comes; waiting: the output is full, so the thread is in its
// 10 ms wait for room.
void BM_SeekToFlush(benchmark::State& state, const bench_module* module, bool busy)
{
    install_host();
    std::u16string wide;
    for (char c : module->path) wide.push_back((char16_t)(unsigned char)c);
    reset_output();
    room.store(busy ? (1 << 20) : 0);
    if (the_plugin.play(wide.c_str()) != 0) {
        state.SkipWithError("play failed");
        return;
    }
    int target = 0;
    for (auto _ : state) {
        if (ended.load()) {  // a busy thread may play the module to its end
            reset_output();
            the_plugin.play(wide.c_str());
        }
        flush_ns.store(0);
        int64_t asked = now_ns();
        the_plugin.set_output_time(target);
        target = (target + 7919) % 30000;
        while (flush_ns.load() == 0) std::this_thread::yield();
        state.SetIterationTime((flush_ns.load() - asked) * 1e-9);
    }
    the_plugin.stop();
}

// libxmp's own seek in the plug-in's order of calls: to the song's start, then to the time.
double libxmp_seek_us(const std::string& path, const std::vector<int>& targets)
{
    xmp_context context = xmp_create_context();
    if (xmp_load_module(context, (char*)path.c_str()) != 0 || xmp_start_player(context, 44100, 0) != 0) {
        xmp_free_context(context);
        return 0;
    }
    int16_t block[576 * 2];
    int64_t total_ns = 0;
    for (int target : targets) {
        xmp_play_buffer(context, block, sizeof block, 1);  // somewhere else first, as in playback
        int64_t started = bench_thread_cpu_ns();
        xmp_set_position(context, 0);
        xmp_play_buffer(context, nullptr, 0, 0);
        xmp_seek_time(context, target);
        xmp_play_buffer(context, nullptr, 0, 0);
        total_ns += bench_thread_cpu_ns() - started;
    }
    xmp_end_player(context);
    xmp_release_module(context);
    xmp_free_context(context);
    return targets.empty() ? 0 : total_ns * 1e-3 / (double)targets.size();
}

// What a seek costs on a module: the decode thread's CPU time from taking the request to the
// flush, which comes once it has reached the very time asked for, against the CPU time of
// libxmp's own seek to the order holding it. CPU time, because the machine's other load only
// ever adds wall time. The output is full, so the thread waits in its 10 ms idle sleep when
// the seek comes (the wall time includes that). extra_ms is the plug-in's part (goal: 15 ms).
void BM_SeekCost(benchmark::State& state, const bench_module* module)
{
    install_host();
    std::u16string wide;
    for (char c : module->path) wide.push_back((char16_t)(unsigned char)c);
    reset_output();
    room.store(0);
    can_write_cpu_ns.store(-1);
    if (the_plugin.play(wide.c_str()) != 0) {
        state.SkipWithError("play failed");
        return;
    }
    // The new thread's own CPU clock from its first pass on.
    while (can_write_cpu_ns.load() < 0) std::this_thread::yield();
    int length = the_plugin.length();
    if (length <= 0) {
        the_plugin.stop();
        state.SkipWithError("no length");
        return;
    }
    std::vector<int> targets;
    int64_t total_ns = 0, worst_ns = 0, step = 0;
    for (auto _ : state) {
        int target = (int)((step++ * 7919 + 1234) % length);
        targets.push_back(target);
        flush_ns.store(0);
        int64_t asked = now_ns();
        the_plugin.set_output_time(target);
        while (flush_ns.load() == 0) std::this_thread::yield();
        state.SetIterationTime((flush_ns.load() - asked) * 1e-9);
        int64_t cpu = seek_cpu_ns.load();
        total_ns += cpu;
        if (cpu > worst_ns) worst_ns = cpu;
    }
    the_plugin.stop();
    double mean_ms = total_ns * 1e-6 / (double)state.iterations();
    double libxmp_ms = libxmp_seek_us(module->path, targets) * 1e-3;
    state.counters["seek_cpu_ms"] = mean_ms;
    state.counters["worst_cpu_ms"] = worst_ns * 1e-6;
    state.counters["libxmp_seek_ms"] = libxmp_ms;
    state.counters["extra_ms"] = mean_ms - libxmp_ms;
}

// The echo's share of a block: one 576-frame block through a 150 ms cross echo.
void BM_EchoBlock(benchmark::State& state)
{
    echo_state* echo = nullptr;
    echo_create(&echo, 2, 3, 150, 44100);
    int16_t block[576 * 2];
    for (int i = 0; i < 576 * 2; i++) block[i] = (int16_t)(i * 37);
    for (auto _ : state) {
        echo_process(echo, block, 576);
        benchmark::DoNotOptimize(block);
    }
    echo_destroy(&echo);
}
BENCHMARK(BM_EchoBlock);

// One 576-frame block through the filter (13 ms of audio at 44100 Hz).
void BM_AmigaFilterBlock(benchmark::State& state)
{
    amiga_filter_state filter;
    amiga_filter_reset(&filter);
    int16_t block[576 * 2];
    for (int i = 0; i < 576 * 2; i++) block[i] = (int16_t)(i * 37);
    for (auto _ : state) {
        amiga_filter_process(&filter, block, 576);
        benchmark::DoNotOptimize(block);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    {
        player_settings defaults = {1, 100, 0, 0};
        store_current_settings(&defaults);
    }
    make_modules();
    for (const bench_module& m : modules)
        benchmark::RegisterBenchmark(("decode_path/" + m.name).c_str(), BM_DecodePath, &m)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->MinTime(2.0);
    benchmark::RegisterBenchmark("amiga_filter_block", BM_AmigaFilterBlock)->Unit(benchmark::kMicrosecond);
    if (!modules.empty()) {
        benchmark::RegisterBenchmark("seek_to_flush/busy", BM_SeekToFlush, &modules[1], true)
            ->UseManualTime()
            ->Unit(benchmark::kMicrosecond)
            ->Iterations(200);
        benchmark::RegisterBenchmark("seek_to_flush/waiting_for_room", BM_SeekToFlush, &modules[1], false)
            ->UseManualTime()
            ->Unit(benchmark::kMicrosecond)
            ->Iterations(100);
    }
    for (const bench_module& m : seek_modules)
        benchmark::RegisterBenchmark(("seek_cost/" + m.name).c_str(), BM_SeekCost, &m)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(40);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    the_plugin.main_window = nullptr;
    the_plugin.output = nullptr;
    remove_test_folder(module_folder);
    return 0;
}
