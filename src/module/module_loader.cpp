// Loading a MED/OctaMED module through libxmp, and its summary. Every load holds the loader
// lock from opening the file until it is done, because a load may enter the module's folder,
// and the current directory is the whole process's.
#include "module/module_loader.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <atomic>

#include "base/thread_lock.h"
#include "module/instrument_files.h"
#include "module/module_stream.h"
#include "platform/platform.h"
#include "settings/player_settings.h"

enum {
    directory_buffer_units = 32768,  // the longest directory the system reports, plus terminator
};

static thread_lock loader_lock;
static std::atomic<int32_t> loader_lock_exists{0};

void init_loader_lock(void)
{
    if (loader_lock_exists.load() != 0) return;
    thread_lock_init(&loader_lock);
    loader_lock_exists.store(1);
}

void delete_loader_lock(void)
{
    if (loader_lock_exists.load() != 1) return;
    thread_lock_delete(&loader_lock);
    loader_lock_exists.store(0);
}

bool is_med_type(const char* text)
{
    if (!text || !text[0]) return false;
    return strncmp(text, "MED", 3) == 0 || strstr(text, "OctaMED") || strstr(text, "Soundstudio");
}

// libxmp finds the instrument files a module names in its instrument path. Where the system
// can name the module's folder to libxmp, that folder is the path and the process stays where
// it is; elsewhere the load enters the folder and the path is ".".
static load_result load_from_module_folder(xmp_context context, const char16_t* path, FILE* stream)
{
    char16_t folder[directory_buffer_units];
    if (platform_folder_of(path, folder, directory_buffer_units) != platform_ok) {
        fclose(stream);
        return load_not_opened;
    }
    if (names_special_instrument_file(stream, folder)) {
        fclose(stream);
        return load_special_instrument;
    }

    platform_folder_mark back;
    int entered = 0;
    char* named = nullptr;
    if (platform_instrument_folder(folder, &named) == platform_ok) {
        xmp_set_instrument_path(context, named);
        free(named);
    } else {
        xmp_set_instrument_path(context, ".");
        // A folder we cannot enter only loses external instruments.
        entered = platform_enter_folder(folder, &back) == platform_ok;
    }

    // Through the stream callbacks rather than xmp_load_module_from_file: the load then
    // reads what the module holds, not the whole file (module_stream.h says why).
    module_stream view;
    int loaded = module_stream_open(&view, stream) == load_ok ? module_stream_load(context, &view) : -XMP_ERROR_SYSTEM;
    fclose(stream);

    load_result result = load_ok;
    if (loaded != 0) {
        result = load_unreadable;
    } else {
        xmp_module_info info;
        memset(&info, 0, sizeof info);
        xmp_get_module_info(context, &info);
        if (!info.mod || !is_med_type(info.mod->type)) {
            xmp_release_module(context);
            result = load_not_med;
        }
    }

    // Stuck in the module's folder, every relative path the player names next would open some
    // other file: the load fails, so that the player says so, rather than go on quietly.
    if (entered && platform_return_to_folder(&back) != platform_ok) {
        if (result == load_ok) xmp_release_module(context);
        result = load_folder_lost;
    }
    return result;
}

load_result load_module(xmp_context context, const char16_t* path, const player_settings* settings,
                        int info_only)
{
    if (!context || !path || !path[0]) return load_not_opened;

    // A playing file keeps its own pans: the mixer alone carries the separation, so it is
    // applied once. Loads for information make no sound and keep the setting as default pan.
    int default_pan = 100;
    if (settings && info_only) {
        player_settings clamped = *settings;
        clamp_settings(&clamped);
        default_pan = clamped.separation;
    }
    // libxmp takes the default pan and sample control only while no module is loaded.
    if (xmp_get_player(context, XMP_PLAYER_STATE) > 0) xmp_release_module(context);
    xmp_set_player(context, XMP_PLAYER_DEFPAN, default_pan);
    xmp_set_player(context, XMP_PLAYER_SMPCTL, info_only ? XMP_SMPCTL_SKIP : 0);

    int locked = 0;
    if (loader_lock_exists.load() == 1) {
        thread_lock_enter(&loader_lock);
        locked = 1;
    }
    load_result result = load_not_opened;
    FILE* stream = nullptr;
    if (platform_open_read(path, &stream) == platform_ok) result = load_from_module_folder(context, path, stream);
    if (locked) thread_lock_leave(&loader_lock);
    return result;
}

load_result summarize_module_info(const xmp_module_info* info, module_summary* summary)
{
    if (!info || !summary) return load_not_opened;
    memset(summary, 0, sizeof *summary);
    const xmp_module* mod = info->mod;
    if (!mod || !is_med_type(mod->type)) return load_not_med;

    // Byte for byte, whatever follows a terminator: the last byte stays 0.
    memcpy(summary->name, mod->name, sizeof summary->name - 1);
    memcpy(summary->type, mod->type, sizeof summary->type - 1);
    summary->channels = mod->chn;
    summary->patterns = mod->pat;
    summary->instruments = mod->ins;
    summary->samples = mod->smp;

    int32_t songs = info->num_sequences;
    if (songs < 1) songs = 1;
    if (songs > summary_max_songs) songs = summary_max_songs;
    summary->song_count = songs;
    if (info->seq_data) {
        for (int32_t i = 0; i < songs; i++) {
            int duration = info->seq_data[i].duration;
            summary->song_durations[i] = duration < 0 ? 0 : duration;
            summary->song_entry_points[i] = info->seq_data[i].entry_point;
        }
    }

    if (info->comment && info->comment[0]) {
        size_t n = 0;
        while (n < summary_max_comment && info->comment[n]) n++;
        char* copy = (char*)malloc(n + 1);
        if (copy) {  // without memory the summary simply has no comment
            memcpy(copy, info->comment, n);
            copy[n] = 0;
            summary->comment = copy;
        }
    }
    return load_ok;
}

load_result build_module_summary(xmp_context context, module_summary* summary)
{
    if (!context || !summary) return load_not_opened;
    xmp_module_info info;
    memset(&info, 0, sizeof info);
    xmp_get_module_info(context, &info);
    return summarize_module_info(&info, summary);
}

void free_module_summary(module_summary* summary)
{
    if (!summary) return;
    free(summary->comment);
    summary->comment = nullptr;
}

int32_t song_length_ms(const module_summary* summary, int play_all, int32_t index)
{
    if (!summary || summary->song_count <= 0) return 0;
    int32_t count = summary->song_count > summary_max_songs ? summary_max_songs : summary->song_count;
    if (!play_all) {
        if (index < 0 || index >= count) index = 0;
        return summary->song_durations[index];
    }
    // Widened, so that no sum of 32-bit durations can overflow before the clamp sees it.
    int64_t sum = 0;
    for (int32_t i = 0; i < count; i++) {
        if (sum > (int64_t)INT32_MAX - summary->song_durations[i]) return INT32_MAX;
        sum += summary->song_durations[i];
    }
    return (int32_t)sum;
}
