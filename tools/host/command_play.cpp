// play: one file through the play hook to the end-of-stream message, into a WAV file, with
// the player's transport on the way (song choice in the info box, seek, pause).
#include <stdio.h>
#include <string.h>

#include <atomic>

#include "commands.h"
#include "progress_display.h"
#include "settings_override.h"
#include "sim_hooks.h"
#include "sim_output.h"
#include "base/text16.h"
#include "base/time_text.h"
#include "wav_writer.h"

namespace {

enum {
    title_units = 2048,
    request_wait_ms = 5000,  // for a seek or song request to reach the output
    stall_limit_ms = 30000,  // nothing written or played for this long: the plug-in hangs
};

struct play_run {
    plugin_host* host;
    const host_options* options;
    char16_t out_path[host_path_capacity];
    wav_writer wav;
    settings_override settings;
    int complete_at_limit;  // stopped at the format's limit: a failure, but a whole file
    progress_display progress;
    int end_of_stream_messages;
    int title_updates;
    int other_messages;
    int failures;
    // The sink's own, under the output's lock.
    int limit_set;
    int limit_chosen;  // the limit is --max-seconds, not the file format's
};

std::atomic<int> interrupted;
std::atomic<int> recording_full;  // the WAV file took all it may; the host stops playback

// The limit needs the format, which is known once audio arrives.
void set_recording_limit(play_run* run)
{
    sim_output_stats stats;
    sim_output_read_stats(&stats);
    int frame = stats.channels * stats.bits / 8;
    int64_t format = run->options->max_wav_bytes > 0 ? run->options->max_wav_bytes : wav_format_limit(frame);
    int64_t chosen = (int64_t)run->options->max_seconds * stats.rate * frame;
    run->limit_chosen = run->options->max_seconds > 0 && chosen <= format;
    wav_set_limit(&run->wav, run->limit_chosen ? chosen : format, frame);
    run->limit_set = 1;
}

// A full recording stops the output's clock: the plug-in cannot reach its end before the
// host has seen the limit and stops it.
int consume_audio(void* context, const uint8_t* bytes, int count)
{
    play_run* run = (play_run*)context;
    if (!run->limit_set) set_recording_limit(run);
    if (wav_append(&run->wav, bytes, count) == 0) return 0;
    recording_full.store(1);
    return 1;
}

void say(play_run* run, const char* format, const char* text)
{
    progress_clear(&run->progress);
    printf(format, text);
    fflush(stdout);
}

void failure(play_run* run, const char* text)
{
    progress_clear(&run->progress);
    fprintf(stderr, "velloq_host: %s\n", text);
    run->failures++;
}

void default_out_path(const char16_t* file, char16_t* out, int capacity)
{
    char16_t name[1024];
    text16_copy(name, 1024, text16_file_part(file));
    char16_t* dot = nullptr;
    for (char16_t* p = name; *p; p++)
        if (*p == u'.') dot = p;
    if (dot && dot != name) *dot = 0;
    char16_t separator[2] = {host_path_separator, 0};
    text16_copy(out, capacity, u"out");
    text16_append(out, capacity, separator);
    text16_append(out, capacity, name[0] ? name : u"velloq");
    text16_append(out, capacity, u".wav");
}

// The playlist's entry for the file playing (or, after stop, last played), as the player
// asks for it: describe_file with a null path.
void print_title(play_run* run, const char* label)
{
    static char16_t title[title_units + 1];
    int length = -1, shown_s = -1;
    sim_player_current_entry(&run->host->player, title, title_units + 1, &shown_s, &length);
    static char text[3 * title_units];
    text16_to_utf8(title, text, (int)sizeof text);
    char time[32], line[3 * title_units + 96];
    format_time(length, time, (int)sizeof time);
    snprintf(line, sizeof line, "%s: %s (%s, %d ms)\n", label, text, time, length);
    say(run, "%s", line);
    if (!title[0]) failure(run, "the playlist got an empty title");
}

void take_messages(play_run* run)
{
    posted_message m;
    while (message_queue_take(&run->host->messages, &m)) {
        if (m.message == host_message_title_update && m.lparam == host_title_update_lparam) {
            run->title_updates++;
            print_title(run, "title");
        } else if (m.message == host_message_end_of_stream) {
            run->end_of_stream_messages++;
        } else {
            char line[128];
            snprintf(line, sizeof line, "message %u (wParam %lu, lParam %ld)\n", m.message, (unsigned long)m.wparam,
                     (long)m.lparam);
            say(run, "%s", line);
            run->other_messages++;
        }
    }
}

// Waits until the decode thread has served a request, which it shows by flushing the output.
// The device's clock stands still meanwhile, so nothing of the old position is recorded.
int wait_for_flush(int flushes_before)
{
    int64_t deadline = host_now_ms() + request_wait_ms;
    sim_output_stats stats;
    do {
        host_window_pump(1);
        sim_output_read_stats(&stats);
        if (stats.flushes > flushes_before) return 0;
    } while (host_now_ms() < deadline);
    return -1;
}

// A request is posted once the plug-in has started writing, as a user's would be: the
// output then holds audio that the request must drop.
void wait_for_audio(void)
{
    int64_t deadline = host_now_ms() + request_wait_ms;
    sim_output_stats stats;
    do {
        host_window_pump(1);
        sim_output_read_stats(&stats);
    } while (stats.bytes_written == 0 && host_now_ms() < deadline);
}

void list_songs_and_choose(play_run* run)
{
    plugin_host* host = run->host;
    dialog_plan* plan = &host->dialogs.plan;
    dialog_plan_clear(plan);
    plan->song_index = run->options->song - 1;
    if (run->options->song > 0) wait_for_audio();
    sim_output_stats before;
    sim_output_read_stats(&before);
    plugin_host_begin_dialogs(host, 1);
    host->record->info_box(run->options->operands[0], host->main_window);
    plugin_host_end_dialogs(host);
    const dialog_report* report = &host->dialogs.report;
    if (report->dialogs_seen == 0) {
        say(run, "%s", "songs: unknown (the info box did not open)\n");
    } else if (!report->song_list_found) {
        say(run, "%s", "songs: 1\n");
    } else {
        char line[256];
        snprintf(line, sizeof line, "songs: %d\n", report->song_count);
        say(run, "%s", line);
        for (int i = 0; i < report->song_count; i++) {
            char item[3 * dialog_item_capacity];
            text16_to_utf8(report->songs[i], item, (int)sizeof item);
            snprintf(line, sizeof line, "  %s%s\n", item, i == report->song_selected ? "  <- playing" : "");
            say(run, "%s", line);
        }
    }
    if (run->options->song <= 0) return;
    if (report->dialogs_seen == 0) {
        failure(run, "the info box did not open, so no song can be chosen");
        return;
    }
    if (report->failed) {
        failure(run, report->failure);
        return;
    }
    if (wait_for_flush(before.flushes) != 0) {
        failure(run, "the song request was not served (the song may have been rendered to its end already)");
        return;
    }
    char line[96];
    snprintf(line, sizeof line, "song %d chosen in the info box\n", run->options->song);
    say(run, "%s", line);
}

// A seek at or past the end of what plays has nothing to record from: whether the plug-in
// still moves there depends on whether it has rendered to the end yet, so it is refused
// before it is posted, the same way every time. A length of 0 is not known.
void seek(play_run* run)
{
    int length = run->host->record->length();
    if (length > 0 && run->options->seek_ms >= length) {
        char line[160];
        snprintf(line, sizeof line, "--seek %d ms is at or past the end (%d ms): there is nothing to record from there",
                 run->options->seek_ms, length);
        failure(run, line);
        return;
    }
    wait_for_audio();
    sim_output_stats before;
    sim_output_read_stats(&before);
    run->host->record->set_output_time(run->options->seek_ms);
    if (wait_for_flush(before.flushes) != 0) {
        failure(run, "the seek was not served");
        return;
    }
    char line[128];
    snprintf(line, sizeof line, "seek to %d ms: the output clock stands at %d ms\n", run->options->seek_ms,
             run->host->record->output_time());
    say(run, "%s", line);
}

// Holds playback paused for the pause's duration (wall-clock time) and checks that the
// output's clock and recording stood still meanwhile.
void hold_pause(play_run* run, const pause_point* pause)
{
    sim_in_module* record = run->host->record;
    int at = record->output_time();
    sim_output_stats before;
    sim_output_read_stats(&before);
    record->pause();
    int paused = record->is_paused();
    int64_t until = host_now_ms() + pause->duration_ms;
    while (host_now_ms() < until && !interrupted.load()) {
        host_window_pump(5);
        take_messages(run);
        sim_output_tick(-1);
        progress_update(&run->progress, host_now_ms(), record->output_time(), record->length(), 1, -1);
    }
    int after = record->output_time();
    sim_output_stats during;
    sim_output_read_stats(&during);
    sim_output_tick(at);  // resumed, the clock waits here for the loop's next limit
    record->unpause();
    int resumed = !record->is_paused();
    char line[256];
    int held = after == at && during.bytes_played == before.bytes_played;
    snprintf(line, sizeof line, "paused at %d ms for %d ms: is-paused %d, clock %s, resumed %s\n", at,
             pause->duration_ms, paused, held ? "held" : "moved", resumed ? "yes" : "no");
    say(run, "%s", line);
    if (!paused || !held || !resumed) failure(run, "pause did not hold playback");
}

int next_pause_index(const play_run* run, const int* done)
{
    int best = -1;
    for (int i = 0; i < run->options->pause_count; i++)
        if (!done[i] && (best < 0 || run->options->pauses[i].at_ms < run->options->pauses[best].at_ms)) best = i;
    return best;
}

void run_until_end_of_stream(play_run* run)
{
    sim_in_module* record = run->host->record;
    int pause_done[max_pauses] = {0};
    int64_t last_progress = host_now_ms();
    int64_t last_bytes = -1;
    int realtime = run->options->realtime;
    while (run->end_of_stream_messages == 0 && !interrupted.load()) {
        host_window_pump(0);
        take_messages(run);
        if (run->end_of_stream_messages || recording_full.load()) break;
        int next = next_pause_index(run, pause_done);
        int until = next >= 0 ? run->options->pauses[next].at_ms : -1;
        int played = sim_output_tick(until);
        if (next >= 0 && record->output_time() >= until) {
            hold_pause(run, &run->options->pauses[next]);
            pause_done[next] = 1;
        }
        sim_hook_stats hooks;
        sim_hooks_read_stats(&hooks);
        progress_update(&run->progress, host_now_ms(), record->output_time(), record->length(), 0,
                        run->options->visualisation ? hooks.vis_peak : -1);

        sim_output_stats stats;
        sim_output_read_stats(&stats);
        int64_t bytes = stats.bytes_written + stats.bytes_played;
        int64_t now = host_now_ms();
        if (bytes != last_bytes) {
            last_bytes = bytes;
            last_progress = now;
        } else if (now - last_progress > stall_limit_ms) {
            failure(run, "no end-of-stream message: the plug-in has neither written nor drained for 30 s");
            return;
        }
        if (realtime) host_window_pump(5);
        else if (played == 0) host_window_pump(1);
    }
    for (int i = 0; i < run->options->pause_count; i++) {
        if (pause_done[i]) continue;
        char line[96];
        snprintf(line, sizeof line, "pause at %d ms not reached\n", run->options->pauses[i].at_ms);
        say(run, "%s", line);
    }
}

// A recording that reached its limit holds exactly the limit; the plug-in is stopped.
void report_limit(play_run* run)
{
    char time[32], line[256];
    sim_output_stats stats;
    sim_output_read_stats(&stats);
    int64_t bytes_per_second = (int64_t)stats.rate * stats.channels * stats.bits / 8;
    format_time(bytes_per_second > 0 ? (int)(run->wav.data_bytes * 1000 / bytes_per_second) : 0, time,
                (int)sizeof time);
    if (run->limit_chosen) {
        snprintf(line, sizeof line, "stopped after %d s of audio (--max-seconds)\n", run->options->max_seconds);
        say(run, "%s", line);
        return;
    }
    snprintf(line, sizeof line,
             "stopped at the largest size a WAV file can describe: %lld bytes of audio (%s); the file ends there",
             (long long)run->wav.data_bytes, time);
    failure(run, line);
}

void print_summary(play_run* run)
{
    sim_output_stats out;
    sim_output_read_stats(&out);
    sim_hook_stats hooks;
    sim_hooks_read_stats(&hooks);
    progress_clear(&run->progress);
    printf("end-of-stream messages: %d\n", run->end_of_stream_messages);
    printf("title updates: %d\n", run->title_updates);
    printf("output: opened %d, closed %d, %d writes (%d refused), %d flushes, volume %d, pan %d\n", out.opens,
           out.closes, out.writes, out.refused_writes, out.flushes, out.volume, out.pan);
    if (out.opens > 0) printf("output format: %d Hz, %d channels, %d bits\n", out.rate, out.channels, out.bits);
    if (run->options->visualisation)
        printf("visualisation: init %d (latency %d ms, %d Hz), set info %d (%d Hz, %d channels), de-init %d, "
               "add-PCM %d + %d blocks\n",
               hooks.vis_init_calls, hooks.vis_latency, hooks.vis_rate, hooks.vis_set_info_calls, hooks.vis_info_rate,
               hooks.vis_info_channels, hooks.vis_deinit_calls, hooks.add_pcm_first_calls, hooks.add_pcm_second_calls);
    if (run->options->dsp != sim_dsp_none)
        printf("dsp: %d blocks (%d with bad arguments)\n", hooks.dsp_calls, hooks.dsp_bad_arguments);
    printf("set-info: %d calls, %d kbit/s, %d kHz, %d, %d\n", hooks.set_info_calls, hooks.set_info_bitrate,
           hooks.set_info_rate_khz, hooks.set_info_stereo, hooks.set_info_synched);
    if (out.opens != out.closes) failure(run, "the output was not closed once for each open");
    if (out.format_changed) failure(run, "the output was opened again with another format");
    if (hooks.add_pcm_bad_arguments || hooks.dsp_bad_arguments) failure(run, "a host hook got bad arguments");
    if (run->end_of_stream_messages > 1) failure(run, "more than one end-of-stream message");
}

// The recording takes the target's name only when the run succeeded (or ended at the format's
// limit, where the file is whole); otherwise the target stays as it was.
int finish(play_run* run, int result)
{
    sim_output_stats stats;
    sim_output_read_stats(&stats);
    int rate = stats.rate ? stats.rate : 44100, channels = stats.channels ? stats.channels : 2;
    int bits = stats.bits ? stats.bits : 16;
    int64_t bytes = run->wav.data_bytes;
    char name[3 * host_path_capacity];
    text16_to_utf8(run->out_path, name, (int)sizeof name);
    int keep = result == 0 || (result == 1 && run->complete_at_limit);
    if (!keep) {
        wav_discard(&run->wav);
        if (bytes > 0) fprintf(stderr, "velloq_host: the recording is not kept, %s is left as it was\n", name);
    } else if (wav_finish(&run->wav, rate, channels, bits) != 0 || wav_keep(&run->wav) != 0) {
        wav_discard(&run->wav);
        fprintf(stderr, "velloq_host: writing %s failed\n", name);
        result = 1;
    } else {
        int64_t frames = bytes / (channels * bits / 8);
        char time[32];
        format_time((int)(frames * 1000 / rate), time, (int)sizeof time);
        printf("wrote %s: %lld frames (%s)\n", name, (long long)frames, time);
    }
    settings_override_end(&run->settings);
    fflush(stdout);
    return result;
}

// An --out that would overwrite the file being played, or write through a link to some other
// file, is refused; 0 when the path may take the recording.
int check_out_path(const char16_t* out, const char16_t* file)
{
    char name[3 * host_path_capacity];
    text16_to_utf8(out, name, (int)sizeof name);
    const char* problem = nullptr;
    int kind = host_path_kind(out);
    if (host_same_file(out, file)) problem = "is the file being played";
    else if (kind == host_path_link) problem = "is a link; name the file itself";
    else if (kind == host_path_folder) problem = "is a folder";
    else if (kind == host_path_other) problem = "is not a regular file";
    if (!problem) return 0;
    fprintf(stderr, "velloq_host: the recording cannot go to %s: it %s\n", name, problem);
    return -1;
}

}  // namespace

int run_play(plugin_host* host, const host_options* options)
{
    static play_run run;  // the settings backup is large
    memset(&run, 0, sizeof run);
    run.host = host;
    run.options = options;
    const char16_t* file = options->operands[0];
    char error[512];

    if (options->out) {
        text16_copy(run.out_path, host_path_capacity, options->out);
    } else {
        default_out_path(file, run.out_path, host_path_capacity);
        host_make_folders(u"out");
    }
    if (check_out_path(run.out_path, file) != 0) return 1;
    host_catch_interrupt(&interrupted);  // from here on, what this run made is cleared away
    if (wav_open(&run.wav, run.out_path) != 0) {
        char name[3 * host_path_capacity];
        text16_to_utf8(run.out_path, name, (int)sizeof name);
        fprintf(stderr, "velloq_host: cannot write %s\n", name);
        return 1;
    }
    if (options->play_all) {
        if (settings_override_begin(&run.settings, host->player.library, host->plugin_path, "play_all", 1, error,
                                    (int)sizeof error) != 0) {
            fprintf(stderr, "velloq_host: --all: %s\n", error);
            return finish(&run, 1);
        }
    }
    recording_full.store(0);
    sim_output_options device;
    device.buffer_ms = options->buffer_ms > 0 ? options->buffer_ms : 2000;
    device.clock = options->realtime ? sim_clock_realtime : sim_clock_instant;
    device.keep_pcm = false;
    device.hold_until_tick = true;
    device.sink = {consume_audio, &run};
    sim_output_reset(device);
    sim_hook_options hooks;
    hooks.dsp = (sim_dsp_mode)options->dsp;
    sim_hooks_reset(hooks);
    if (plugin_host_start(host, error, (int)sizeof error) != 0) {
        fprintf(stderr, "velloq_host: %s\n", error);
        return finish(&run, 1);
    }

    char name[3 * host_path_capacity];
    text16_to_utf8(file, name, (int)sizeof name);
    printf("playing: %s\n", name);
    fflush(stdout);
    // Without a request to serve first, the clock runs from the first write.
    if (options->song <= 0 && options->seek_ms < 0) {
        int first_pause = -1;
        for (int i = 0; i < options->pause_count; i++)
            if (first_pause < 0 || options->pauses[i].at_ms < first_pause) first_pause = options->pauses[i].at_ms;
        sim_output_tick(first_pause);
    }
    // The player chooses the output and sends its volume and pan before it starts a file; the
    // plug-in keeps them for the output it opens.
    int started = sim_player_play(&host->player, file, sim_output_module(), options->volume != -1000 ? options->volume : 255,
                                  options->pan != -1000 ? options->pan : 0);
    if (started != 0) {
        fprintf(stderr, "velloq_host: the plug-in did not start playing %s (play hook returned %d)\n", name, started);
        plugin_host_release(host);
        return finish(&run, 1);
    }
    progress_start(&run.progress, host_stdout_is_terminal());
    print_title(&run, "title");
    char time[32];
    int length = host->record->length();
    format_time(length, time, (int)sizeof time);
    printf("length: %s (%d ms, shown as %d s)\n", time, length, sim_shown_length_s(length));
    fflush(stdout);
    list_songs_and_choose(&run);
    if (options->seek_ms >= 0 && run.failures == 0) seek(&run);

    if (run.failures == 0) run_until_end_of_stream(&run);
    int at_end = host->record->output_time();
    host->record->stop();
    take_messages(&run);  // the decode thread has ended: everything it posted is here
    print_title(&run, "after stop");  // the playlist asks again once playback has stopped
    int stopped_at_limit = recording_full.load();
    if (interrupted.load()) say(&run, "%s", "interrupted\n");
    else if (stopped_at_limit) report_limit(&run);
    else if (run.end_of_stream_messages > 0) {
        char line[96];
        snprintf(line, sizeof line, "end of stream at %d ms\n", at_end);
        say(&run, "%s", line);
    }
    print_summary(&run);
    plugin_host_release(host);  // quit hook, before the private settings folder goes
    if (host->messages.dropped.load() > 0)
        failure(&run, "posted messages were lost: the host's queue was full");
    int ended = run.end_of_stream_messages == 1 || (stopped_at_limit && run.limit_chosen);
    int cut_short = interrupted.load();  // the status to end with, once cut short
    int result = cut_short ? cut_short : run.failures || !ended ? 1 : 0;
    run.complete_at_limit = stopped_at_limit && !run.limit_chosen;
    return finish(&run, result);
}
