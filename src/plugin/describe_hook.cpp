#include "plugin/describe_hook.h"

#include "base/text16.h"
#include "module/file_info.h"
#include "playback/playback_state.h"
#include "settings/player_settings.h"

enum { title_units = 2048 };  // what the player hands the hook

static int is_playing_file(const char16_t* path)
{
    return path && path[0] && playback.context && playback.path[0] &&
           text16_equal_ignoring_ascii_case(path, playback.path);
}

void VQ_HOOK describe_file(const char16_t* path, char16_t* title, int* length_ms)
{
    int32_t play_all = current_settings.play_all.load();  // one value for the title and the length
    int current = !path || !path[0];
    if (current && playback.path[0]) path = playback.path;

    if (is_playing_file(path)) {
        if (title) format_title(title, title_units, path, &playback.summary, playback.current_song.load(), play_all);
        if (length_ms) {
            int32_t length = playback.length_ms.load();
            *length_ms = length > 0 ? length : -1;
        }
        return;
    }
    if (current) {
        // Nothing plays: the player refreshes the stopped file's entry, which keeps its title.
        if (title) text16_format(title, title_units, u"%s", playback.last_title);
        if (length_ms) *length_ms = playback.last_title[0] ? playback.last_length_ms : -1;
        return;
    }
    int32_t length = -1;
    describe_module_file(path, title, title_units, &length, play_all);
    if (length_ms) *length_ms = length;
}
