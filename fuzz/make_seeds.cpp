// Writes the fuzz targets' starting inputs: modules of every format from the project's writer
// (echo, hard panning, mix tags, several songs, comments), the real modules of a corpus folder
// when one is given, and settings files. Usage: fuzz_seeds OUT-FOLDER [CORPUS-FOLDER]
// OUT-FOLDER gets modules/ (the header and describe targets), play/ (control bytes in front)
// and ini/.
#include <stdio.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fuzz/seed_modules.h"
#include "support/med_writer.h"

namespace fs = std::filesystem;

namespace {

bool write_file(const fs::path& path, const std::vector<uint8_t>& bytes)
{
    return write_bytes_file(path.string(), bytes);
}

std::vector<uint8_t> read_file(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Settings bytes in front of a module for the play target: interpolation, separation, filter,
// play-all, DSP mode, seek and volume.
std::vector<uint8_t> with_controls(const std::vector<uint8_t>& module, int variant)
{
    std::vector<uint8_t> bytes = {(uint8_t)(variant % 3), (uint8_t)(variant * 37 % 51), (uint8_t)(variant & 1),
                                  (uint8_t)((variant >> 1) & 1), (uint8_t)variant, (uint8_t)(variant * 5),
                                  (uint8_t)variant, (uint8_t)(variant * 3)};
    bytes.insert(bytes.end(), module.begin(), module.end());
    return bytes;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        fprintf(stderr, "usage: fuzz_seeds OUT-FOLDER [CORPUS-FOLDER]\n");
        return 2;
    }
    fs::path out = argv[1];
    for (const char* part : {"modules", "play", "ini"}) fs::create_directories(out / part);

    std::vector<std::vector<uint8_t>> modules = writer_seed_modules();
    if (argc > 2 && fs::is_directory(argv[2]))
        for (const auto& entry : fs::recursive_directory_iterator(argv[2]))
            if (entry.is_regular_file() && entry.path().extension() != ".md") modules.push_back(read_file(entry.path()));

    int written = 0;
    for (size_t i = 0; i < modules.size(); i++) {
        std::string name = "seed-" + std::to_string(i);
        if (!write_file(out / "modules" / name, modules[i])) return 1;
        if (!write_file(out / "play" / name, with_controls(modules[i], (int)i))) return 1;
        written++;
    }

    const char* const ini_texts[] = {
        "",
        "[velloq]\r\ninterpolation=1\r\nseparation=70\r\namiga_filter=0\r\nplay_all=1\r\n",
        "; comment\n[other]\nkey=1\n\n[VELLOQ]\n  Separation = \"42\" \nplay_all\n[velloq]\nx=\n",
        "[velloq]\nseparation=1",
        "no section\r\n=value\r\n[a b]\r\na b=3\r\n",
    };
    int variant = 0;
    for (const char* text : ini_texts) {
        std::vector<uint8_t> bytes = {(uint8_t)variant, (uint8_t)(variant * 3), (uint8_t)(variant * 7)};
        for (const char* c = text; *c; c++) bytes.push_back((uint8_t)*c);
        if (!write_file(out / "ini" / ("seed-" + std::to_string(variant)), bytes)) return 1;
        variant++;
    }
    printf("%d module seeds, %d settings-file seeds in %s\n", written, variant, out.string().c_str());
    return 0;
}
