/*
 * Keeps the table of noted figures and decides which figures a test compares with. For libxmp
 * 4.7.4 they are the notes themselves; for another version the file is loaded with plain libxmp
 * and its answers replace most of the noted ones.
 */
#include "support/corpus_notes.h"

#include <stdio.h>
#include <string.h>

#include <xmp.h>

const corpus_module corpus_med_modules[] = {
    {"med2test.med", "MED 1.12 MED2", 4, 1, 5445, nullptr, -1},
    {"med3song.med", "MED 2.00 MED3", 4, 1, 5445, nullptr, -1},
    {"Song.med", "MED 2.00 MED3", 4, 1, 192000, nullptr, -1},
    {"med4song.med", "MED 2.10 MED4", 4, 1, 7680, nullptr, -1},
    {"Synth-a-sysmic.med", "MED 3.11 MED4", 4, 1, 372918, nullptr, 40},
    {"Jarre-Like.MED", "MED 3.20 MMD0", 4, 1, 154880, nullptr, 50},
    {"transition.med", "MED 3.20 MMD0", 4, 1, 216413, nullptr, -1},
    {"Inertiaload-1.med", "OctaMED 3.00 MMD1", 4, 1, 42240, "SONIC SOLUTIONS!", -1},
    {"hold.med", "OctaMED 3.00 MMD1", 4, 1, 7680, nullptr, -1},
    {"extsample.mmd2", "OctaMED Soundstudio MMD2", 4, 1, 1920, nullptr, -1},
    {"mmd2_compat_tempo.med", "OctaMED Soundstudio MMD2", 4, 1, 3954, "<unnamed>", -1},
    {"instruments.mmd3", "OctaMED Soundstudio MMD3", 4, 1, 13333, nullptr, -1},
    {"stereo.med", "OctaMED Soundstudio MMD3", 1, 1, 11531, nullptr, -1},
    {"reverse_mmd3.med", "OctaMED Soundstudio MMD3", 1, 1, 12000, nullptr, -1},
    {"ss2defpitch.med", "MED Soundstudio 2.00 MMD3", 4, 1, 1920, nullptr, 570},
    {"mmdc.TTUNE", "MED 3.00 MMDC", 4, 1, 240690, nullptr, -1},
};
const int corpus_med_module_count = sizeof corpus_med_modules / sizeof corpus_med_modules[0];

bool corpus_figures_for_linked_libxmp(const corpus_module& noted, const std::string& path, corpus_module* figures,
                                      char type_buffer[64], std::string* reason)
{
    *figures = noted;
    // The version code has one byte for each part, so 0x040704 is 4.7.4. The file is not opened in
    // this case.
    if (xmp_vercode == 0x040704) return true;
    xmp_context plain = xmp_create_context();
    if (xmp_load_module(plain, (char*)path.c_str()) != 0) {
        // *figures already holds a copy of the notes here, so a false result leaves it filled with
        // them.
        xmp_free_context(plain);
        *reason = std::string("libxmp ") + xmp_version + " cannot load this file itself (the notes are 4.7.4's)";
        return false;
    }
    xmp_module_info info;
    xmp_get_module_info(plain, &info);
    // The type text belongs to the context freed below, so it is copied. figures->type then points
    // into the caller's buffer, which must live as long as the figures are used.
    snprintf(type_buffer, 64, "%s", info.mod->type);
    figures->type = type_buffer;
    figures->channels = info.mod->chn;
    figures->songs = info.num_sequences;
    // Only the first sequence's duration is compared, however many songs there are.
    figures->duration_ms = info.seq_data[0].duration;
    // A noted -1 stays -1, so a length the notes leave out is not made up here; a module without a
    // comment counts as 0 bytes.
    if (noted.comment_bytes >= 0) figures->comment_bytes = info.comment ? (int)strlen(info.comment) : 0;
    xmp_free_context(plain);
    printf("libxmp %s: %s is held to %s, %d songs, %d ms\n", xmp_version, noted.file, type_buffer, figures->songs,
           figures->duration_ms);
    return true;
}
