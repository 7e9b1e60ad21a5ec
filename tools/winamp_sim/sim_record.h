// The input plug-in record as the player itself declares it: 39 members, filled and called by
// member. The player writes its slots through this view whatever record the plug-in hands it,
// so a plug-in whose record is shorter has the player write past its end. The members the
// plug-in sets or the player calls keep the plug-in's names (src/base/plugin_record.h); the
// four visualisation members a plug-in of this kind never calls have their own.
#pragma once
#include "base/plugin_record.h"

struct sim_in_module {
    int version;                                                                   // 1
    const char16_t* description;                                                   // 2
    void* main_window;                                                             // 3
    void* instance;                                                                // 4
    const char* extensions;                                                        // 5
    int seekable;                                                                  // 6
    int uses_output;                                                               // 7
    void(VQ_HOOK* configure)(void* parent);                                        // 8
    void(VQ_HOOK* about)(void* parent);                                            // 9
    int(VQ_HOOK* init)(void);                                                      // 10
    void(VQ_HOOK* quit)(void);                                                     // 11
    void(VQ_HOOK* describe_file)(const char16_t* path, char16_t* title, int* length_ms);  // 12
    int(VQ_HOOK* info_box)(const char16_t* path, void* parent);                   // 13
    int(VQ_HOOK* recognize)(const char16_t* path);                                 // 14
    int(VQ_HOOK* play)(const char16_t* path);                                      // 15
    void(VQ_HOOK* pause)(void);                                                    // 16
    void(VQ_HOOK* unpause)(void);                                                  // 17
    int(VQ_HOOK* is_paused)(void);                                                 // 18
    void(VQ_HOOK* stop)(void);                                                     // 19
    int(VQ_HOOK* length)(void);                                                    // 20
    int(VQ_HOOK* output_time)(void);                                               // 21
    void(VQ_HOOK* set_output_time)(int time_ms);                                   // 22
    void(VQ_HOOK* set_volume)(int volume);                                         // 23
    void(VQ_HOOK* set_pan)(int pan);                                               // 24
    void(VQ_HOOK* vis_init)(int latency_ms, int sample_rate);                      // 25
    void(VQ_HOOK* vis_deinit)(void);                                               // 26
    void(VQ_HOOK* add_pcm_first)(void* samples, int channels, int bits, int timestamp_ms);  // 27
    int(VQ_HOOK* spectrum_mode)(void);                                             // 28
    int(VQ_HOOK* spectrum_add)(void* data, int timestamp_ms, int kind);            // 29
    void(VQ_HOOK* add_pcm_second)(void* samples, int channels, int bits, int timestamp_ms);  // 30
    int(VQ_HOOK* scope_mode)(int* spectrum, int* oscilloscope);                    // 31
    int(VQ_HOOK* scope_add)(void* data, int timestamp_ms);                         // 32
    void(VQ_HOOK* vis_set_info)(int sample_rate, int channels);                    // 33
    int(VQ_HOOK* dsp_is_active)(void);                                             // 34
    int(VQ_HOOK* dsp_do_samples)(short* samples, int frames, int bits, int channels, int rate);  // 35
    void(VQ_HOOK* equaliser)(int on, char* bands, int preamp);                     // 36
    void(VQ_HOOK* set_info)(int bitrate_kbps, int rate_khz, int channels, int synched);  // 37
    output_module* output;                                                         // 38
    void* service;                                                                 // 39
};

// The player's view of a record the plug-in handed it.
inline sim_in_module* sim_view(plugin_record* record) { return (sim_in_module*)(void*)record; }
