// Play and stop held for a long time: play/stop cycles over different files (the corpus's
// MED modules when present, and the writer's, several songs among them), each with a seek, a
// song request or a volume change halfway. Prints the resident memory after the first 100
// cycles and at the end, and fails when it grew by more than 1 MiB, in a build without
// sanitizers (theirs keep freed memory aside by design). In the ASan build LeakSanitizer
// checks at exit that nothing leaked. Usage: play_cycles_bench [CYCLES] (default 2000)
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "module/module_loader.h"
#include "support/bounded_play.h"
#include "support/med_writer.h"
#include "support/test_folder.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define VELLOQ_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define VELLOQ_SANITIZED 1
#endif
#endif

namespace fs = std::filesystem;

namespace {

enum { settle_cycles = 100, allowed_growth_bytes = 1 << 20 };

long resident_bytes(void)
{
    long pages_total = 0, pages_resident = 0;
    FILE* statm = fopen("/proc/self/statm", "r");
    if (!statm) return -1;
    int got = fscanf(statm, "%ld %ld", &pages_total, &pages_resident);
    fclose(statm);
    return got == 2 ? pages_resident * sysconf(_SC_PAGESIZE) : -1;
}

std::vector<std::u16string> cycle_files(const fs::path& scratch)
{
    std::vector<std::u16string> files;
    struct written {
        const char* name;
        med_format format;
        std::vector<int> songs;
        uint8_t echo;
    } modules[] = {
        {"songs.mmd1", med_format_mmd1, {1500, 1000, 500}, 0},
        {"echo.mmd3", med_format_mmd3, {2000}, 1},
        {"cross.mmd2", med_format_mmd2, {800, 800}, 2},
        {"old.med", med_format_med3, {1000}, 0},
        {"short.mmd0", med_format_mmd0, {300}, 0},
    };
    for (const written& m : modules) {
        med_module_design plan = med_design_with_song_lengths(m.format, m.songs);
        plan.echo_type = m.echo;
        plan.echo_depth = 4;
        plan.echo_length = 90;
        fs::path file = scratch / m.name;
        if (write_med_file(writer_path(file), plan)) files.push_back(u16_path(file));
    }
    std::error_code error;
    fs::path corpus = fs::path(VELLOQ_CORPUS_DIR) / "med";
    for (const auto& entry : fs::directory_iterator(corpus, error))
        if (entry.is_regular_file()) files.push_back(u16_path(entry.path()));
    return files;
}

}  // namespace

int main(int argc, char** argv)
{
    long cycles = argc > 1 ? atol(argv[1]) : 2000;
    if (cycles <= settle_cycles) cycles = settle_cycles + 1;
    fs::path scratch = make_test_folder("cycles");
    std::vector<std::u16string> files = cycle_files(scratch);
    if (files.empty()) {
        fprintf(stderr, "no files to play\n");
        return 1;
    }
    init_loader_lock();
    long settled = 0, played = 0;
    for (long i = 0; i < cycles; i++) {
        bounded_play how;
        how.frames = 576 * 16;
        if (i % 3 == 0) how.seek_ms = (int)(i * 37 % 5000);
        if (i % 3 == 1) how.song = (int)(i / 3 % 3);
        if (i % 3 == 2) how.volume = (int)(i % 256);
        played += play_bounded(files[(size_t)i % files.size()], how) == 0;
        if (i + 1 == settle_cycles) settled = resident_bytes();
    }
    long end = resident_bytes();
    delete_loader_lock();
    remove_test_folder(scratch);
    long growth = end - settled;
    printf("%ld play/stop cycles over %zu files (%ld played): resident %ld KiB after %d cycles, %ld KiB at the end, "
           "growth %ld KiB\n",
           cycles, files.size(), played, settled / 1024, (int)settle_cycles, end / 1024, growth / 1024);
#ifdef VELLOQ_SANITIZED
    printf("sanitizer build: memory growth not judged\n");
    return played == cycles ? 0 : 1;
#else
    if (growth > allowed_growth_bytes) {
        printf("FAILED: resident memory grew by more than 1 MiB\n");
        return 1;
    }
    return played == cycles ? 0 : 1;
#endif
}
