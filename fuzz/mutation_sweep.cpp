// A deterministic sweep of damaged modules: variants of real modules (or, without a corpus,
// of the writer's) made from a fixed seed by bit flips, truncations, swapped and duplicated
// chunks, and header offsets pointed at the file's end. Each variant goes through recognition,
// the file information and the first second of play. Built with ASan and UBSan: a fault ends
// the program with a report, a hang with SIGALRM, a leak with LeakSanitizer's report at exit.
// Usage: fuzz_sweep VARIANTS [MODULE-FOLDER]
#include <signal.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fuzz/fuzz_file.h"
#include "fuzz/seed_modules.h"
#include "plugin/describe_hook.h"
#include "module/med_header.h"
#include "module/module_loader.h"
#include "support/bounded_play.h"

namespace fs = std::filesystem;

namespace {

typedef std::vector<uint8_t> bytes;

enum { variant_alarm_seconds = 60, sweep_seed = 0x5EED1E55 };

// splitmix64: the same variants on every machine.
struct generator {
    uint64_t state;
    uint64_t next()
    {
        uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    size_t below(size_t n) { return n ? (size_t)(next() % n) : 0; }
};

void flip_bits(bytes& b, generator& g)
{
    for (size_t n = 1 + g.below(16); n > 0 && !b.empty(); n--) b[g.below(b.size())] ^= (uint8_t)(1u << g.below(8));
}

void truncate_somewhere(bytes& b, generator& g) { b.resize(g.below(b.size())); }

void swap_chunks(bytes& b, generator& g)
{
    if (b.size() < 4) return;
    size_t length = 1 + g.below(b.size() / 4 < 4096 ? b.size() / 4 : 4096);
    size_t first = g.below(b.size() - 2 * length + 1);
    size_t second = first + length + g.below(b.size() - first - 2 * length + 1);
    for (size_t i = 0; i < length; i++) std::swap(b[first + i], b[second + i]);
}

void duplicate_chunk(bytes& b, generator& g)
{
    if (b.empty()) return;
    size_t from = g.below(b.size());
    size_t length = 1 + g.below(b.size() - from < 4096 ? b.size() - from : 4096);
    bytes chunk(b.begin() + (long)from, b.begin() + (long)(from + length));
    b.insert(b.begin() + (long)g.below(b.size() + 1), chunk.begin(), chunk.end());
}

// One of the header's 32-bit positions (song, blocks, samples, expansion, ...) made to point
// at the end of the file, just before it, past it, or as far as a position goes.
void point_header_at_end(bytes& b, generator& g)
{
    if (b.size() < 8) return;
    size_t words = (b.size() < 64 ? b.size() : 64) / 4;
    size_t at = 4 + 4 * g.below(words - 1);
    if (at + 4 > b.size()) return;
    uint32_t size = (uint32_t)b.size();
    uint32_t targets[] = {size, size - 1, size - 4, size + 4, 0xFFFFFFFFu, 0x7FFFFFFFu};
    uint32_t value = targets[g.below(sizeof targets / sizeof *targets)];
    b[at] = (uint8_t)(value >> 24);
    b[at + 1] = (uint8_t)(value >> 16);
    b[at + 2] = (uint8_t)(value >> 8);
    b[at + 3] = (uint8_t)value;
}

typedef void (*mutation)(bytes&, generator&);
const mutation mutations[] = {flip_bits, truncate_somewhere, swap_chunks, duplicate_chunk, point_header_at_end};

bytes variant(const std::vector<bytes>& modules, uint64_t index)
{
    generator g{sweep_seed ^ (index * 0x100000001B3ull)};
    bytes b = modules[(size_t)(index % modules.size())];
    // One mutation of each kind in turn, and now and then a second one on top.
    mutations[index % 5](b, g);
    if (g.below(4) == 0) mutations[g.below(5)](b, g);
    return b;
}

std::vector<bytes> modules_in(const char* folder)
{
    std::vector<bytes> modules;
    std::error_code error;
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(folder, error))
        if (entry.is_regular_file()) files.push_back(entry.path());
    std::sort(files.begin(), files.end());  // the same order everywhere, for the same variants
    for (const fs::path& file : files) {
        std::ifstream in(file, std::ios::binary);
        modules.push_back(bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
    }
    return modules;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2 || atol(argv[1]) <= 0) {
        fprintf(stderr, "usage: fuzz_sweep VARIANTS [MODULE-FOLDER]\n");
        return 2;
    }
    long count = atol(argv[1]);
    std::vector<bytes> modules = argc > 2 ? modules_in(argv[2]) : writer_seed_modules();
    if (modules.empty()) {
        fprintf(stderr, "no modules in %s\n", argv[2]);
        return 2;
    }
    init_loader_lock();
    printf("%ld variants of %zu modules; a failing variant stays in %s\n", count, modules.size(),
           fuzz_file_name().c_str());
    fflush(stdout);
    long claimed = 0, described = 0, played = 0;
    for (long i = 0; i < count; i++) {
        bytes b = variant(modules, (uint64_t)i);
        std::u16string path = fuzz_file_with(b.data(), b.size());
        if (path.empty()) {
            fprintf(stderr, "cannot write %s\n", fuzz_file_name().c_str());
            return 1;
        }
        alarm(variant_alarm_seconds);  // a variant that hangs ends the sweep as a failure
        claimed += recognize_file(path.c_str());
        char16_t title[2048];
        int length = -1;
        describe_file(path.c_str(), title, &length);
        described += length >= 0;
        bounded_play first_second;
        first_second.frames = 44100;
        played += play_bounded(path, first_second) == 0;
        alarm(0);
    }
    unlink(fuzz_file_name().c_str());
    printf("swept %ld variants: %ld claimed, %ld described, %ld played; no fault, no hang\n", count, claimed,
           described, played);
    return 0;
}
