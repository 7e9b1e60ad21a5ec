// The yardstick of the speed benchmarks: libxmp alone, rendering a module in 576-frame
// blocks at 44100 Hz the way the plug-in sets it up, with nothing else around it.
#pragma once
#include <benchmark/benchmark.h>
#include <stdint.h>
#include <time.h>
#include <xmp.h>

#include <chrono>
#include <string>

// CPU time of the calling thread: what a loaded machine's other work does not add to.
inline int64_t bench_thread_cpu_ns(void)
{
    struct timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return (int64_t)t.tv_sec * 1000000000 + t.tv_nsec;
}

// Loads, starts and renders the module to its end; the wall seconds, 0 when it did not load.
inline double libxmp_loop_seconds(const std::string& path, int64_t* bytes, double* cpu_seconds)
{
    auto started = std::chrono::steady_clock::now();
    int64_t cpu_started = bench_thread_cpu_ns();
    xmp_context context = xmp_create_context();
    xmp_set_player(context, XMP_PLAYER_DEFPAN, 100);
    if (xmp_load_module(context, (char*)path.c_str()) != 0 || xmp_start_player(context, 44100, 0) != 0) {
        xmp_free_context(context);
        return 0;
    }
    // The settings the plug-in applies with its defaults.
    xmp_set_player(context, XMP_PLAYER_INTERP, XMP_INTERP_LINEAR);
    xmp_set_player(context, XMP_PLAYER_MIX, 100);
    xmp_set_player(context, XMP_PLAYER_DSP, 0);
    int flags = xmp_get_player(context, XMP_PLAYER_CFLAGS);
    xmp_set_player(context, XMP_PLAYER_CFLAGS, (flags < 0 ? 0 : flags) & ~XMP_FLAGS_A500);
    int16_t block[576 * 2];
    int64_t total = 0;
    while (xmp_play_buffer(context, block, sizeof block, 1) >= 0) {
        benchmark::DoNotOptimize(block);
        total += sizeof block;
    }
    auto done = std::chrono::steady_clock::now();
    *cpu_seconds = (bench_thread_cpu_ns() - cpu_started) * 1e-9;
    xmp_end_player(context);
    xmp_release_module(context);
    xmp_free_context(context);
    *bytes = total;
    return std::chrono::duration<double>(done - started).count();
}
