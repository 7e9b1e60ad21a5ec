// record: what the plug-in's record says about itself, and which files it claims.
#include <stdio.h>
#include <string.h>

#include "commands.h"
#include "file_list.h"
#include "base/text16.h"

// Walks the list by stepping over each text's terminator. For "mod", "Module", empty, p goes from
// 0 to 4 to 11, where the empty text ends the loop with one pair. A null list prints a count of 0.
static void print_extensions(const char* list)
{
    // Pairs of texts, ended by an empty text; bounded in case the list is not.
    int pairs = 0;
    const char* p = list;
    while (p && *p && pairs < 64) {
        const char* extension = p;
        p += strnlen(p, 256) + 1;
        const char* description = p;
        p += strnlen(p, 256) + 1;
        printf("extension: %s\t%s\n", extension, description);
        pairs++;
        // An empty description may already be the list's closing empty text, so reading on from
        // behind it could leave the list. The pair still counts.
        if (!*description) break;
    }
    printf("extensions: %d\n", pairs);
}

static void print_record(const plugin_host* host)
{
    const sim_in_module* r = host->record;
    // A UTF-16 unit needs at most three UTF-8 bytes (a surrogate pair takes four for two units),
    // hence the factor.
    char text[3 * host_path_capacity];
    text16_to_utf8(host->plugin_path, text, (int)sizeof text);
    printf("plugin: %s\n", text);
    // The cut to 32 bits keeps a negative version at eight digits where long has 64 bits: -1
    // prints as 0xFFFFFFFF.
    printf("version: 0x%08lX\n", (unsigned long)(uint32_t)r->version);
    char16_t description[256];
    text16_copy(description, 256, r->description);
    text16_to_utf8(description, text, (int)sizeof text);
    printf("description: %s\n", text);
    print_extensions(r->extensions);
    printf("seekable: %ld\n", (long)r->seekable);
    printf("uses output: %ld\n", (long)r->uses_output);

    // Hooks are only compared with null here, not called. A missing one is named in the output but
    // leaves the exit code alone.
    const struct {
        const char* name;
        const void* hook;
    } hooks[] = {
        {"configure", (const void*)r->configure},     {"about", (const void*)r->about},
        {"init", (const void*)r->init},               {"quit", (const void*)r->quit},
        {"describe_file", (const void*)r->describe_file}, {"info_box", (const void*)r->info_box},
        {"recognize", (const void*)r->recognize},     {"play", (const void*)r->play},
        {"pause", (const void*)r->pause},             {"unpause", (const void*)r->unpause},
        {"is_paused", (const void*)r->is_paused},     {"stop", (const void*)r->stop},
        {"length", (const void*)r->length},           {"output_time", (const void*)r->output_time},
        {"set_output_time", (const void*)r->set_output_time}, {"set_volume", (const void*)r->set_volume},
        {"set_pan", (const void*)r->set_pan},         {"equaliser", (const void*)r->equaliser},
    };
    // The total comes from the table itself, so a new row is counted without another edit. With
    // one of the 18 hooks null the line reads "17 of 18".
    int present = 0, total = (int)(sizeof hooks / sizeof hooks[0]);
    for (const auto& h : hooks) {
        if (h.hook) present++;
        else printf("missing hook: %s\n", h.name);
    }
    printf("hooks: %d of %d\n", present, total);

    // The player's slots must come empty: 3, 4, 25 to 35, 37, 38 (and 39, which the player
    // writes under the start-up status bits).
    const struct {
        // The number is only a label for the message; the value is read through the record's named
        // field, so the two must be kept in step by hand.
        int slot;
        const void* value;
    } host_slots[] = {
        {3, r->main_window}, {4, r->instance}, {25, (const void*)r->vis_init}, {26, (const void*)r->vis_deinit},
        {27, (const void*)r->add_pcm_first}, {28, (const void*)r->spectrum_mode}, {29, (const void*)r->spectrum_add},
        {30, (const void*)r->add_pcm_second}, {31, (const void*)r->scope_mode}, {32, (const void*)r->scope_add},
        {33, (const void*)r->vis_set_info}, {34, (const void*)r->dsp_is_active}, {35, (const void*)r->dsp_do_samples},
        {37, (const void*)r->set_info}, {38, r->output}, {39, r->service},
    };
    int filled = 0;
    for (const auto& s : host_slots) {
        if (s.value) {
            printf("host slot %d is not empty\n", s.slot);
            filled++;
        }
    }
    printf("host slots empty: %s\n", filled ? "no" : "yes");
}

int run_record(plugin_host* host, const host_options* options)
{
    // This has to come before plugin_host_start: the slots are checked for being empty as the
    // plug-in delivered them, before the host puts its own values there.
    print_record(host);
    std::vector<std::u16string> files;
    // A failed expansion sets the exit code to 1 but does not end the command; the files that were
    // collected are still asked about.
    int result = expand_file_operands(options->operands, options->operand_count, &files) == 0 ? 0 : 1;
    char error[256];
    if (plugin_host_start(host, error, (int)sizeof error) != 0) {
        fprintf(stderr, "velloq_host: %s\n", error);
        return 1;
    }
    for (const std::u16string& file : files) {
        // Without a recognize hook a file counts as not claimed. The answer does not change the
        // exit code.
        int claimed = host->record->recognize ? host->record->recognize(file.c_str()) : 0;
        char name[3 * host_path_capacity];
        text16_to_utf8(file.c_str(), name, (int)sizeof name);
        printf("%s\t%s\n", name, claimed ? "claimed" : "not claimed");
    }
    return result;
}
