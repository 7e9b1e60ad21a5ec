#include "plugin/describe_hook.h"

#include "base/text16.h"
#include "module/file_info.h"
#include "platform/platform.h"
#include "playback/now_playing.h"
#include "settings/player_settings.h"
#include "plugin/plugin_entry.h"

enum {
    title_units = 2048,     // what the player hands the hook
    entry_units = 1024,     // the longest current entry taken from the player
    lowest_pointer = 65536, // the system maps nothing below: such an answer names no text
};

// The player's current entry, the file it means by a null path: asked of its main window, and
// only on that window's own thread. 1 with the path copied; 0 when no answer can be had.
static int ask_current_entry(char16_t* entry, int capacity)
{
    intptr_t answer = 0;
    if (platform_send_to_own_window(the_plugin.main_window, host_message_query, 0, host_query_current_entry_lparam,
                                    &answer) != platform_ok)
        return 0;
    if ((uintptr_t)answer < lowest_pointer) return 0;
    const char16_t* text = (const char16_t*)answer;
    int n = 0;
    while (n < capacity && text[n]) n++;
    if (n == 0 || n == capacity) return 0;  // empty, or longer than a path the plug-in takes
    text16_copy(entry, capacity, text);
    return 1;
}

static void answer(char16_t* title, const char16_t* text, int* length_ms, int32_t length)
{
    if (title) text16_copy(title, title_units, text);
    if (length_ms) *length_ms = length;
}

void VQ_HOOK describe_file(const char16_t* path, char16_t* title, int* length_ms)
{
    int32_t play_all = current_play_all();  // one value for the title and the length
    now_playing view;
    if (!path || !path[0]) {
        // A null path is the player's current entry: the file that plays or is paused, or else
        // whatever entry the player has moved to since.
        if (playback_now_playing(nullptr, &view, nullptr, 0)) {
            if (title) format_title(title, title_units, view.path, &view.summary, view.song, play_all);
            if (length_ms) *length_ms = view.length_ms;
            return;
        }
        char16_t entry[entry_units];
        // No answer: an empty title, which the player replaces by the file's name, and a
        // length it does not take.
        if (!ask_current_entry(entry, entry_units)) return answer(title, u"", length_ms, -1);
        int32_t length = -1;
        char16_t shown[title_units];
        if (playback_stopped_entry(entry, shown, title_units, &length)) return answer(title, shown, length_ms, length);
        return describe_file(entry, title, length_ms);
    }
    if (playback_now_playing(path, &view, nullptr, 0)) {
        if (title) format_title(title, title_units, path, &view.summary, view.song, play_all);
        if (length_ms) *length_ms = view.length_ms;
        return;
    }
    int32_t length = -1;
    describe_module_file(path, title, title_units, &length, play_all);
    if (length_ms) *length_ms = length;
}
