// Titles and lengths for the player's playlist: a file is loaded without samples into a
// context of its own and measured.
#include "module/file_info.h"

#include <string.h>

#include <xmp.h>

#include "base/output_format.h"
#include "base/text16.h"
#include "module/module_loader.h"
#include "platform/platform.h"
#include "settings/player_settings.h"

enum { name_units = 64 };

void format_title(char16_t* destination, int32_t capacity, const char16_t* path,
                  const module_summary* summary, int32_t song, int32_t play_all)
{
    if (!destination || capacity < 1) return;
    destination[0] = 0;
    if (!summary) {
        if (path) text16_format(destination, capacity, u"%s", platform_file_part(path));
        destination[capacity - 1] = 0;
        return;
    }

    char16_t name[name_units];
    int blank = 1;
    int32_t n = 0;
    while (n < name_units - 1 && summary->name[n]) {
        unsigned char byte = (unsigned char)summary->name[n];
        if (byte != ' ') blank = 0;
        name[n++] = (char16_t)byte;
    }
    name[n] = 0;

    if (blank) {
        // No usable name: the file speaks for itself, without a song number.
        text16_format(destination, capacity, u"%s", platform_file_part(path));
    } else if (play_all || summary->song_count <= 1) {
        text16_format(destination, capacity, u"%s", name);
    } else {
        int32_t number = song < 0 ? 1 : (song == INT32_MAX ? INT32_MAX : song + 1);
        text16_format(destination, capacity, u"%s (%d/%d)", name, (int)number, (int)summary->song_count);
    }
    destination[capacity - 1] = 0;
}

// For a loaded module whose song table gave no positive length: starts the player only to
// read libxmp's total time, stores it as the first song's duration when it is positive and
// returns the length measured again; otherwise returns length unchanged.
static int32_t length_from_total_time(xmp_context context, module_summary* summary, int32_t play_all,
                                      int32_t length)
{
    if (!context || !summary) return length;
    xmp_frame_info frame;
    memset(&frame, 0, sizeof frame);
    // Starting the player only lays out the first song; nothing is rendered.
    if (xmp_start_player(context, output_rate_hz, 0) != 0) return length;
    xmp_get_frame_info(context, &frame);
    xmp_end_player(context);
    if (frame.total_time > 0) {
        summary->song_durations[0] = frame.total_time;
        length = song_length_ms(summary, play_all, 0);
    }
    return length;
}

int32_t first_song_length_ms(xmp_context context, module_summary* summary, int32_t play_all)
{
    int32_t length = song_length_ms(summary, play_all, 0);
    if (length <= 0) length = length_from_total_time(context, summary, play_all, length);
    return length;
}

load_result summarize_file(const char16_t* path, module_summary* summary, int32_t play_all, int32_t* length_ms)
{
    if (length_ms) *length_ms = -1;
    if (!path || !path[0] || !summary) return load_not_opened;
    player_settings settings = copy_current_settings();
    xmp_context context = xmp_create_context();
    if (!context) return load_not_opened;
    load_result result = load_module(context, path, &settings, 1);
    if (result == load_ok) result = build_module_summary(context, summary);
    if (result == load_ok && length_ms) *length_ms = first_song_length_ms(context, summary, play_all);
    xmp_free_context(context);  // also releases the module
    return result;
}

void describe_module_file(const char16_t* path, char16_t* title, int32_t title_capacity, int32_t* length_ms,
                          int32_t play_all)
{
    module_summary summary;
    memset(&summary, 0, sizeof summary);
    int32_t length = -1;
    summarize_file(path, &summary, play_all, &length);
    if (title) format_title(title, title_capacity, path, summary.type[0] ? &summary : nullptr, 0, play_all);
    if (length_ms) *length_ms = length > 0 ? length : -1;
    free_module_summary(&summary);
}
