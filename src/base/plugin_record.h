// The records through which the player and the plug-in meet, declared from the published field
// order of the player's input and output plug-in records. On the player's 32-bit Windows every
// member is four bytes: member n lies at byte offset (n - 1) * 4.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include <type_traits>

#if defined(_WIN32) && !defined(_WIN64)
#define VQ_HOOK __cdecl  // the player calls every hook and host service with cdecl
#else
#define VQ_HOOK
#endif

// Interface version word of slot 1: 0x101, with the Unicode bits (0x0F000000: UTF-16 texts) and
// the start-up status bits (0xF0000000: init returns a status, and the player fills in slot 39).
// The player accepts 0x101 or the older 0x100 once both groups of bits are taken away.
enum : uint32_t {
    plugin_interface_base = 0x101u,
    plugin_interface_base_old = 0x100u,
    plugin_interface_unicode = 0x0F000000u,
    plugin_interface_init_status = 0xF0000000u,
    plugin_interface_version = plugin_interface_init_status | plugin_interface_unicode | plugin_interface_base,
};
// What init returns under the start-up status bits: the player drops a plug-in that fails.
enum { plugin_init_success = 0, plugin_init_failure = 1 };

// Messages posted to the player's main window.
enum {
    host_message_title_update = 1024,      // WM_USER, wParam 0, lParam 243
    host_title_update_lparam = 243,
    host_message_end_of_stream = 1026,     // WM_USER + 2, wParam 0, lParam 0
};
// Sent to the player's main window on its own thread: the answer is the player's current
// entry (the file a null path means), as a UTF-16 path the player keeps.
enum {
    host_message_query = 1024,                // WM_USER
    host_query_current_entry_lparam = 3031,   // wParam 0
};

// The player's audio output, reached through slot 38. Its first nine members belong to the
// player and are never read here. Any operation may be missing (the player's stand-in output
// for burning and converting has no pause), so each is tested before it is called.
struct output_module {
    int version;                                // 1
    const char* description;                    // 2
    intptr_t id;                                // 3
    void* main_window;                          // 4
    void* instance;                             // 5
    void(VQ_HOOK* configure)(void* parent);     // 6
    void(VQ_HOOK* about)(void* parent);         // 7
    void(VQ_HOOK* init)(void);                  // 8
    void(VQ_HOOK* quit)(void);                  // 9
    int(VQ_HOOK* open)(int sample_rate, int channels, int bits, int buffer_ms, int prebuffer_ms);
    void(VQ_HOOK* close)(void);
    int(VQ_HOOK* write)(char* bytes, int count);
    int(VQ_HOOK* can_write)(void);
    int(VQ_HOOK* is_playing)(void);
    int(VQ_HOOK* pause)(int paused);
    void(VQ_HOOK* set_volume)(int volume);
    void(VQ_HOOK* set_pan)(int pan);
    void(VQ_HOOK* flush)(int time_ms);
    int(VQ_HOOK* output_time)(void);
    int(VQ_HOOK* written_time)(void);
};

struct plugin_record {
    int version;                      // 1: plugin_interface_version
    const char16_t* description;      // 2
    void* main_window;                // 3: host
    void* instance;                   // 4: host
    const char* extensions;           // 5
    int seekable;                     // 6
    int uses_output;                  // 7: bit 0, the player's output is used
    void(VQ_HOOK* configure)(void* parent);                                    // 8
    void(VQ_HOOK* about)(void* parent);                                        // 9
    int(VQ_HOOK* init)(void);                                                  // 10
    void(VQ_HOOK* quit)(void);                                                 // 11
    void(VQ_HOOK* describe_file)(const char16_t* path, char16_t* title, int* length_ms);  // 12
    int(VQ_HOOK* info_box)(const char16_t* path, void* parent);                // 13
    int(VQ_HOOK* recognize)(const char16_t* path);                             // 14
    int(VQ_HOOK* play)(const char16_t* path);                                  // 15
    void(VQ_HOOK* pause)(void);                                                // 16
    void(VQ_HOOK* unpause)(void);                                              // 17
    int(VQ_HOOK* is_paused)(void);                                             // 18
    void(VQ_HOOK* stop)(void);                                                 // 19
    int(VQ_HOOK* length)(void);                                                // 20
    int(VQ_HOOK* output_time)(void);                                           // 21
    void(VQ_HOOK* set_output_time)(int time_ms);                               // 22
    void(VQ_HOOK* set_volume)(int volume);                                     // 23
    void(VQ_HOOK* set_pan)(int pan);                                           // 24
    void(VQ_HOOK* vis_init)(int latency_ms, int sample_rate);                  // 25: host
    void(VQ_HOOK* vis_deinit)(void);                                           // 26: host
    void(VQ_HOOK* add_pcm_first)(void* samples, int channels, int bits, int timestamp_ms);   // 27
    void* vis_unused_28;                                                       // 28: never called
    void* vis_unused_29;                                                       // 29
    void(VQ_HOOK* add_pcm_second)(void* samples, int channels, int bits, int timestamp_ms);  // 30
    void* vis_unused_31;                                                       // 31
    void* vis_unused_32;                                                       // 32
    void(VQ_HOOK* vis_set_info)(int sample_rate, int channels);                // 33: host
    int(VQ_HOOK* dsp_is_active)(void);                                         // 34: host
    int(VQ_HOOK* dsp_do_samples)(short* samples, int frames, int bits, int channels, int rate);  // 35
    void(VQ_HOOK* equaliser)(int on, char* bands, int preamp);                 // 36
    void(VQ_HOOK* set_info)(int bitrate_kbps, int rate_khz, int stereo, int synched);  // 37: host
    output_module* output;                                                     // 38: host
    void* service;  // 39: host, the player's service table; written under the start-up status bits
};

#if defined(_WIN32) && !defined(_WIN64)
// The player is a 32-bit program: member n at byte offset (n - 1) * 4, and every hook called with
// cdecl. The 64-bit Windows build (for tests only) lays the same fields out naturally.
#define VQ_SLOT_AT(field, n) static_assert(offsetof(plugin_record, field) == ((n) - 1) * 4, #field)
VQ_SLOT_AT(version, 1); VQ_SLOT_AT(description, 2); VQ_SLOT_AT(main_window, 3); VQ_SLOT_AT(instance, 4);
VQ_SLOT_AT(extensions, 5); VQ_SLOT_AT(seekable, 6); VQ_SLOT_AT(uses_output, 7); VQ_SLOT_AT(configure, 8);
VQ_SLOT_AT(about, 9); VQ_SLOT_AT(init, 10); VQ_SLOT_AT(quit, 11); VQ_SLOT_AT(describe_file, 12);
VQ_SLOT_AT(info_box, 13); VQ_SLOT_AT(recognize, 14); VQ_SLOT_AT(play, 15); VQ_SLOT_AT(pause, 16);
VQ_SLOT_AT(unpause, 17); VQ_SLOT_AT(is_paused, 18); VQ_SLOT_AT(stop, 19); VQ_SLOT_AT(length, 20);
VQ_SLOT_AT(output_time, 21); VQ_SLOT_AT(set_output_time, 22); VQ_SLOT_AT(set_volume, 23); VQ_SLOT_AT(set_pan, 24);
VQ_SLOT_AT(vis_init, 25); VQ_SLOT_AT(vis_deinit, 26); VQ_SLOT_AT(add_pcm_first, 27); VQ_SLOT_AT(vis_unused_28, 28);
VQ_SLOT_AT(vis_unused_29, 29); VQ_SLOT_AT(add_pcm_second, 30); VQ_SLOT_AT(vis_unused_31, 31); VQ_SLOT_AT(vis_unused_32, 32);
VQ_SLOT_AT(vis_set_info, 33); VQ_SLOT_AT(dsp_is_active, 34); VQ_SLOT_AT(dsp_do_samples, 35); VQ_SLOT_AT(equaliser, 36);
VQ_SLOT_AT(set_info, 37); VQ_SLOT_AT(output, 38); VQ_SLOT_AT(service, 39);
static_assert(offsetof(plugin_record, service) == 152 && sizeof(plugin_record) == 156, "39 members, 156 bytes");
#undef VQ_SLOT_AT

#define VQ_OP_AT(field, n) static_assert(offsetof(output_module, field) == ((n) - 1) * 4, #field)
VQ_OP_AT(version, 1); VQ_OP_AT(description, 2); VQ_OP_AT(id, 3); VQ_OP_AT(main_window, 4); VQ_OP_AT(instance, 5);
VQ_OP_AT(configure, 6); VQ_OP_AT(about, 7); VQ_OP_AT(init, 8); VQ_OP_AT(quit, 9);
VQ_OP_AT(open, 10); VQ_OP_AT(close, 11); VQ_OP_AT(write, 12); VQ_OP_AT(can_write, 13); VQ_OP_AT(is_playing, 14);
VQ_OP_AT(pause, 15); VQ_OP_AT(set_volume, 16); VQ_OP_AT(set_pan, 17); VQ_OP_AT(flush, 18); VQ_OP_AT(output_time, 19);
VQ_OP_AT(written_time, 20);
static_assert(sizeof(output_module) == 80, "twenty members");
#undef VQ_OP_AT

static_assert(std::is_same<decltype(plugin_record::play), int(__cdecl*)(const char16_t*)>::value &&
                  std::is_same<decltype(output_module::write), int(__cdecl*)(char*, int)>::value,
              "the player calls hooks with cdecl");
#endif

// What the player gave the plug-in in its record, as the plugin floor hands it down at play:
// the floors below never read the record itself. Any member may be null.
struct host_services {
    void* main_window;
    output_module* output;
    void(VQ_HOOK* vis_init)(int latency_ms, int sample_rate);
    void(VQ_HOOK* vis_deinit)(void);
    void(VQ_HOOK* vis_set_info)(int sample_rate, int channels);
    void(VQ_HOOK* add_pcm_first)(void* samples, int channels, int bits, int timestamp_ms);
    void(VQ_HOOK* add_pcm_second)(void* samples, int channels, int bits, int timestamp_ms);
    int(VQ_HOOK* dsp_is_active)(void);
    int(VQ_HOOK* dsp_do_samples)(short* samples, int frames, int bits, int channels, int rate);
    void(VQ_HOOK* set_info)(int bitrate_kbps, int rate_khz, int stereo, int synched);
};
