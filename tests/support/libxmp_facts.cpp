/*
 * Loads a module from memory into a libxmp context of its own, either to copy out its facts or to
 * render it and measure the peak. Each call creates and frees its context, so no player state
 * passes from one call to the next.
 */
#include "support/libxmp_facts.h"

#include <stdlib.h>
#include <string.h>
#include <xmp.h>

namespace {

// libxmp's fixed-size texts need not end in a 0 byte.
std::string bounded_text(const char* text, size_t capacity)
{
    // The capacity is tested before the byte is read, so a text that fills its whole array is not
    // read past its end.
    size_t length = 0;
    while (length < capacity && text[length]) length++;
    return std::string(text, length);
}

}  // namespace

libxmp_facts load_libxmp_facts(const std::vector<uint8_t>& module)
{
    libxmp_facts facts;
    xmp_context context = xmp_create_context();
    facts.load_result = xmp_load_module_from_memory(context, module.data(), (long)module.size());
    if (facts.load_result == 0) {
        xmp_module_info info;
        memset(&info, 0, sizeof info);
        xmp_get_module_info(context, &info);
        const xmp_module* mod = info.mod;
        facts.type = bounded_text(mod->type, sizeof mod->type);
        facts.name = bounded_text(mod->name, sizeof mod->name);
        // Kept apart from the text so that a missing comment can be told from an empty one.
        facts.has_comment = info.comment != nullptr;
        if (info.comment) facts.comment = info.comment;
        facts.channels = mod->chn;
        facts.patterns = mod->pat;
        facts.instruments = mod->ins;
        facts.samples = mod->smp;
        facts.orders = mod->len;
        for (int i = 0; i < info.num_sequences; i++) {
            facts.durations.push_back(info.seq_data[i].duration);
            facts.entry_points.push_back(info.seq_data[i].entry_point);
        }
        for (int c = 0; c < mod->chn; c++) facts.channel_pans.push_back(mod->xxc[c].pan);
    }
    // The pointers in info lead into the context's data, so everything must have been copied into
    // facts by now.
    xmp_free_context(context);
    return facts;
}

int rendered_peak(const std::vector<uint8_t>& module, int sequence, int frames)
{
    xmp_context context = xmp_create_context();
    int peak = -1;
    if (xmp_load_module_from_memory(context, module.data(), (long)module.size()) == 0) {
        xmp_module_info info;
        xmp_get_module_info(context, &info);
        // The range test comes first, so a bad sequence number returns -1 without starting the
        // player.
        if (sequence >= 0 && sequence < info.num_sequences && xmp_start_player(context, 44100, 0) == 0) {
            xmp_set_position(context, info.seq_data[sequence].entry_point);
            // From here a silent module gives 0, while -1 keeps its meaning of not loaded or not
            // started.
            peak = 0;
            std::vector<int16_t> block(576 * 2);
            // Whole blocks are rendered, so 1000 frames become two blocks, or 1152 frames.
            for (int done = 0; done < frames; done += 576) {
                if (xmp_play_buffer(context, block.data(), (int)(block.size() * sizeof(int16_t)), 0) != 0) break;
                // abs works on int here, so a sample of -32768 counts as 32768 without
                // overflowing.
                for (int16_t s : block)
                    if (abs(s) > peak) peak = abs(s);
            }
            xmp_end_player(context);
        }
        xmp_release_module(context);
    }
    xmp_free_context(context);
    return peak;
}
