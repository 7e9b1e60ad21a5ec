/*
 * Puts one path through the file-reading hooks in turn and gathers their answers, going on even
 * when an earlier hook refuses the file.
 */
#include "support/file_hooks.h"

#include "plugin/describe_hook.h"
#include "module/med_header.h"
#include "playback/play_stop.h"
#include "plugin/play_hook.h"

file_hook_answers ask_file_hooks(const std::u16string& path)
{
    file_hook_answers got;
    got.recognized = recognize_file(path.c_str());
    med_mix_info mix;
    got.probed = probe_med_mix(path.c_str(), &mix);
    char16_t title[2048] = {};
    describe_file(path.c_str(), title, &got.length);
    got.title = title;
    got.played = play_hook(path.c_str());
    // Playback is running only after a 0.
    if (got.played == 0) stop_hook();
    return got;
}
