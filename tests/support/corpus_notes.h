// Test support: what the corpus notes say of each real MED/OctaMED module (libxmp 4.7.4's
// figures), and the same figures as another libxmp reports them.
#pragma once
#include <string>

struct corpus_module {
    const char* file;
    const char* type;
    int channels;
    int songs;
    int duration_ms;
    const char* name;   // null where the notes do not give it
    int comment_bytes;  // -1 where not given
};

extern const corpus_module corpus_med_modules[];
extern const int corpus_med_module_count;

// The figures to hold the linked libxmp to: the notes for 4.7.4, otherwise what this libxmp
// reports itself (type written into type_buffer). False when this libxmp cannot load the file
// (a fault: every libxmp the builds use reads every file of the corpus); reason then says why.
bool corpus_figures_for_linked_libxmp(const corpus_module& noted, const std::string& path, corpus_module* figures,
                                      char type_buffer[64], std::string* reason);
