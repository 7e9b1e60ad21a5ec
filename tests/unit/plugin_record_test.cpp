// The record handed to the player: what the library sets, slot by slot.
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include <xmp.h>

#include "base/plugin_record.h"
#include "plugin/plugin_entry.h"
#include "module/med_header.h"
#include "playback/play_stop.h"
#include "playback/transport.h"
#include "sim_record.h"
#include "ui/info_box.h"

// The player fills and calls the record through its own 39-member declaration; the plug-in's
// must lay out the same, or the player writes past its end (slot 39) or calls the wrong hooks.
static_assert(sizeof(plugin_record) == sizeof(sim_in_module), "the player's record has 39 members");
static_assert(offsetof(plugin_record, set_info) == offsetof(sim_in_module, set_info) &&
                  offsetof(plugin_record, output) == offsetof(sim_in_module, output) &&
                  offsetof(plugin_record, service) == offsetof(sim_in_module, service),
              "slots 37 to 39 where the player has them");

extern "C" plugin_record* VQ_HOOK winampGetInModule2(void);

TEST(PluginRecord, DescriptionNamesTheLibxmpThatIsBuiltIn)
{
    // xmp_version is the running libxmp's own word on its version, not this build's header.
    EXPECT_EQ(std::u16string(the_plugin.description),
              u"Quaverly v1.0 (libxmp " + std::u16string(xmp_version, xmp_version + strlen(xmp_version)) + u")");
}

TEST(PluginRecord, VersionWordIsOneThePlayerLoadsAndFillsTheServiceSlotFor)
{
    uint32_t version = (uint32_t)the_plugin.version;
    EXPECT_EQ(version & 0x0F000000u, 0x0F000000u) << "texts are UTF-16";
    EXPECT_EQ(version & 0xF0000000u, 0xF0000000u) << "init returns a status; the player writes slot 39";
    EXPECT_EQ(version & ~0xFF000000u, 0x101u) << "the player loads 0x101 (or 0x100) once both groups are removed";
    EXPECT_EQ(the_plugin.service, nullptr);
    EXPECT_EQ(the_plugin.seekable, 1);
    EXPECT_EQ(the_plugin.uses_output, 1) << "bit 0: the player's output plug-in is used";
}

TEST(PluginRecord, HostSlotsStartEmpty)
{
    const void* host_slots[] = {
        the_plugin.main_window, the_plugin.instance, (void*)the_plugin.vis_init, (void*)the_plugin.vis_deinit,
        (void*)the_plugin.add_pcm_first, the_plugin.vis_unused_28, the_plugin.vis_unused_29,
        (void*)the_plugin.add_pcm_second, the_plugin.vis_unused_31, the_plugin.vis_unused_32,
        (void*)the_plugin.vis_set_info, (void*)the_plugin.dsp_is_active, (void*)the_plugin.dsp_do_samples,
        (void*)the_plugin.set_info, the_plugin.output, the_plugin.service,
    };
    for (const void* slot : host_slots) EXPECT_EQ(slot, nullptr);
}

TEST(PluginRecord, ExtensionListIsSevenPairsThenEmpty)
{
    const char* const want[] = {
        "med", "OctaMED / MED module (*.med)",
        "mmd", "OctaMED module (*.mmd)",
        "mmd0", "OctaMED MMD0 (*.mmd0)",
        "mmd1", "OctaMED MMD1 (*.mmd1)",
        "mmd2", "OctaMED Soundstudio MMD2 (*.mmd2)",
        "mmd3", "OctaMED Soundstudio MMD3 (*.mmd3)",
        "mmdc", "OctaMED packed module (*.mmdc)",
    };
    // Read as the player does: string after string until an empty one (a list without its
    // end would run past the fourteen strings expected, and the loop stops there).
    std::vector<std::string> got;
    const char* p = the_plugin.extensions;
    while (*p && got.size() <= 14) {
        got.push_back(p);
        p += strlen(p) + 1;
    }
    ASSERT_EQ(got.size(), 14u);
    for (size_t i = 0; i < 14; i++) EXPECT_EQ(got[i], want[i]) << i;
    EXPECT_EQ(*p, 0) << "the list ends with two NULs";
}

TEST(PluginRecord, ExportReturnsTheSameRecordAndKeepsHostSlots)
{
    plugin_record* first = winampGetInModule2();
    ASSERT_EQ(first, &the_plugin);
    static output_module host_output;
    int window_marker = 0, instance_marker = 0;
    first->main_window = &window_marker;
    first->instance = &instance_marker;
    first->output = &host_output;

    plugin_record* second = winampGetInModule2();
    EXPECT_EQ(second, first);
    EXPECT_EQ(second->main_window, &window_marker);
    EXPECT_EQ(second->instance, &instance_marker);
    EXPECT_EQ(second->output, &host_output);
    EXPECT_EQ((uint32_t)second->version, 0xFF000101u);

    first->main_window = nullptr;
    first->instance = nullptr;
    first->output = nullptr;
}

TEST(PluginRecord, EqualiserHookIgnoresWhatItIsGiven)
{
    plugin_record before = the_plugin;
    char bands[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    the_plugin.equaliser(1, bands, 63);
    the_plugin.equaliser(0, nullptr, -1);
    const char unchanged[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    EXPECT_EQ(memcmp(bands, unchanged, sizeof bands), 0);
    EXPECT_EQ(memcmp(&before, &the_plugin, sizeof before), 0);
}
