// The static plugin_record: what the library sets, and every hook of every subsystem.
#include "plugin/plugin_entry.h"

#include <xmp.h>

#include "module/med_header.h"
#include "playback/play_stop.h"
#include "plugin/play_hook.h"
#include "playback/transport.h"
#include "plugin/describe_hook.h"
#include "plugin/lifetime_hooks.h"
#include "ui/info_box.h"

// The libxmp version is the one this library is compiled with, so the description never
// names a version that is not inside.
static const char16_t plugin_description[] = u"Quaverly v1.0 (libxmp " XMP_VERSION ")";

// The 8-bit extension list of slot 5: seven pairs, two NULs at the end.
static const char plugin_extension_list[] =
    "med\0OctaMED / MED module (*.med)\0"
    "mmd\0OctaMED module (*.mmd)\0"
    "mmd0\0OctaMED MMD0 (*.mmd0)\0"
    "mmd1\0OctaMED MMD1 (*.mmd1)\0"
    "mmd2\0OctaMED Soundstudio MMD2 (*.mmd2)\0"
    "mmd3\0OctaMED Soundstudio MMD3 (*.mmd3)\0"
    "mmdc\0OctaMED packed module (*.mmdc)\0";  // the literal's own NUL ends the list

void VQ_HOOK equaliser_hook(int, char*, int)
{
    // No equaliser: the player's settings are ignored.
}

plugin_record the_plugin = {
    (int)plugin_interface_version,
    plugin_description,
    nullptr,  // main window: host
    nullptr,  // instance: host
    plugin_extension_list,
    1,  // seekable
    1,  // uses the player's output
    configure_hook,
    show_about,
    init_hook,
    quit_hook,
    describe_file,
    show_info_box,
    recognize_file,
    play_hook,
    pause_hook,
    unpause_hook,
    is_paused_hook,
    stop_hook,
    length_hook,
    output_time_hook,
    set_output_time_hook,
    set_volume_hook,
    set_pan_hook,
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // 25-35: host
    equaliser_hook,
    nullptr,  // set-info: host
    nullptr,  // output_module: host
    nullptr,  // service: host
};
