/*
 * Turns the UTF-16 argument vector into a host_options record and prints the help text. One pass
 * over argv sorts each word into an option, the command or an operand; a second stage, after the
 * loop, checks that the command has a fitting number of operands. The small parsers report failure
 * through their return value, and the main loop turns that into one message in the caller's error
 * buffer. Strings are not copied: the options point into argv, so argv has to outlive them.
 */
#include "cli.h"

#include <stdio.h>
#include <string.h>

#include "sim_hooks.h"
#include "base/text16.h"

void print_usage(FILE* stream)
{
    fputs("usage: velloq_host [--plugin FILE] COMMAND [ARGUMENTS]\n"
          "\n"
          "Loads the Winamp input plug-in (default: velloq beside this program or in its build tree)\n"
          "and drives it as the player does.\n"
          "\n"
          "commands:\n"
          "  record [FILE|FOLDER...]   print the plug-in's record and which files it claims\n"
          "  info FILE|FOLDER...       title and length of each file, as a playlist shows them\n"
          "  play FILE [OPTIONS]       play the file to its end into a WAV file\n"
          "      --out FILE.wav          where the audio goes (default: out/NAME.wav)\n"
          "      --realtime              play at the speed of sound, not as fast as possible\n"
          "      --song N                play song N, chosen in the info box\n"
          "      --all                   play every song of the file (plug-in setting, for this run)\n"
          "      --seek MS               start MS milliseconds in, on libxmp's clock (up to a\n"
          "                              frame per tick earlier than a full rendering)\n"
          "      --pause-at MS:DURATION  pause when the clock reaches MS, for DURATION ms (repeatable)\n"
          "      --dsp EFFECT            DSP on every block: double, half, invert or drop\n"
          "      --vis                   hand the audio to the visualisation hooks\n"
          "      --buffer MS             size of the output buffer (default 2000)\n"
          "      --max-seconds N         stop the recording after N seconds of audio\n"
          "      --volume V, --pan P     what the player's volume and pan controls send (the output\n"
          "                              keeps them; the recording is the stream as written)\n"
          "  settings [OPTIONS]        open the settings dialog\n"
          "      --interpolation nearest|linear|spline, --separation 100|70|50|0,\n"
          "      --filter on|off, --play-all on|off: choose these and press OK\n"
          "  infobox FILE              open the info box of a file\n"
          "  about                     open the About box\n"
          "      --auto-close            (dialog commands) read the window and close it at once\n"
          "  help                      this text\n",
          stream);
}

static int is(const char16_t* a, const char16_t* b) { return text16_equal(a, b); }

// Accepts a whole number within low to high, both ends included. On failure it returns -1 and
// leaves *out as it was, so the field keeps its preset. The number is read as long long and
// compared before the cast, so 3000000000 is refused rather than wrapped into an int.
static int parse_int(const char16_t* text, int low, int high, int* out)
{
    long long v = 0;
    if (!text16_to_integer(text, &v) || v < low || v > high) return -1;
    *out = (int)v;
    return 0;
}

// The comma expressions store the value and then yield 0, the success code; other words return -1
// with *out untouched.
static int parse_on_off(const char16_t* text, int* out)
{
    if (is(text, u"on") || is(text, u"1")) return *out = 1, 0;
    if (is(text, u"off") || is(text, u"0")) return *out = 0, 0;
    return -1;
}

// Stops at the first error and returns -1, by which time the options may be partly filled. Options
// may stand before or after the command. They are not matched against it, so "about --song 3"
// parses and the song number is simply stored.
int parse_command_line(int argc, const char16_t* const* argv, host_options* o, char* error, int capacity)
{
    memset(o, 0, sizeof *o);
    // Fields where 0 is a real choice need another mark for "not given": seek 0, pan 0 and filter
    // off must differ from an absent option. The remaining fields rely on the zero from memset.
    o->seek_ms = -1;
    o->volume = o->pan = -1000;
    o->interpolation = o->separation = o->amiga_filter = o->settings_play_all = -1;
    char name[256];
    for (int i = 1; i < argc; i++) {
        const char16_t* a = argv[i];
        // The following word becomes the value whatever it looks like, which is what lets
        // "--volume -5" through. It is null on the last argument.
        const char16_t* value = i + 1 < argc ? argv[i + 1] : nullptr;
        text16_to_utf8(a, name, (int)sizeof name);
        // Must name each option whose branch below reads value, since those branches use it
        // without a null test. A new option with a value needs an entry here as well as its
        // branch, and the branch must advance i, or the value would be parsed again as a command
        // or operand.
        int takes_value = is(a, u"--plugin") || is(a, u"--out") || is(a, u"--song") || is(a, u"--seek") ||
                          is(a, u"--pause-at") || is(a, u"--dsp") || is(a, u"--buffer") || is(a, u"--volume") || is(a, u"--pan") ||
                          is(a, u"--max-seconds") || is(a, u"--max-wav-bytes") ||
                          is(a, u"--interpolation") || is(a, u"--separation") || is(a, u"--filter") ||
                          is(a, u"--play-all");
        if (takes_value && !value) {
            snprintf(error, (size_t)capacity, "%s needs a value", name);
            return -1;
        }
        int bad = 0;
        if (is(a, u"--plugin")) {
            o->plugin = value, i++;
        } else if (is(a, u"--out")) {
            o->out = value, i++;
        } else if (is(a, u"--song")) {
            // The range starts at 1 because 0 in this field means no song was chosen.
            bad = parse_int(value, 1, 255, &o->song), i++;
        } else if (is(a, u"--seek")) {
            bad = parse_int(value, 0, 2147483647, &o->seek_ms), i++;
        } else if (is(a, u"--volume")) {
            bad = parse_int(value, -100000, 100000, &o->volume), i++;
        } else if (is(a, u"--pan")) {
            bad = parse_int(value, -100000, 100000, &o->pan), i++;
        } else if (is(a, u"--max-seconds")) {
            bad = parse_int(value, 1, 2147483647, &o->max_seconds), i++;
        } else if (is(a, u"--max-wav-bytes")) {  // not in the usage: for tests of the size limit
            long long bytes = 0;
            bad = !text16_to_integer(value, &bytes) || bytes < 1;
            o->max_wav_bytes = bad ? 0 : bytes;
            i++;
        } else if (is(a, u"--buffer")) {
            bad = parse_int(value, 100, 10000, &o->buffer_ms), i++;
        } else if (is(a, u"--pause-at")) {
            // Zero-filled and capped at 31 characters, so the copied part stays terminated. For
            // "1500:200" the loop ends with n = 4, at holds "1500", and the duration is read from
            // value + 5.
            char16_t at[32] = {0};
            int n = 0;
            while (value[n] && value[n] != u':' && n < 31) at[n] = value[n], n++;
            pause_point p = {0, 0};
            // The order of these tests matters: the colon is confirmed before value + n + 1 is
            // used, so "1500", where n stops on the terminator, never reads beyond it. A ninth
            // pause also ends here and is reported as a bad value.
            bad = o->pause_count >= max_pauses || value[n] != u':' || parse_int(at, 0, 2147483647, &p.at_ms) != 0 ||
                  parse_int(value + n + 1, 0, 3600000, &p.duration_ms) != 0;
            // Pauses are stored in the order given, not sorted by time.
            if (!bad) o->pauses[o->pause_count++] = p;
            i++;
        } else if (is(a, u"--dsp")) {
            char effect[32];
            text16_to_utf8(value, effect, (int)sizeof effect);
            o->dsp = sim_dsp_from_name(effect);
            bad = o->dsp < 0;
            i++;
        } else if (is(a, u"--interpolation")) {
            o->interpolation = is(value, u"nearest") ? 0 : is(value, u"linear") ? 1 : is(value, u"spline") ? 2 : -1;
            bad = o->interpolation < 0;
            i++;
        } else if (is(a, u"--separation")) {
            bad = parse_int(value, 0, 100, &o->separation), i++;
        } else if (is(a, u"--filter")) {
            bad = parse_on_off(value, &o->amiga_filter), i++;
        } else if (is(a, u"--play-all")) {
            bad = parse_on_off(value, &o->settings_play_all), i++;
        } else if (is(a, u"--realtime")) {
            o->realtime = 1;
        } else if (is(a, u"--all")) {
            o->play_all = 1;
        } else if (is(a, u"--vis")) {
            o->visualisation = 1;
        } else if (is(a, u"--auto-close")) {
            o->auto_close = 1;
        } else if (is(a, u"--help") || is(a, u"-h")) {
            // Replaces a command already chosen, so "play --help" passes without a file. Later
            // bare words then count as operands, and parsing goes on, so a wrong option after it
            // still fails.
            o->command = command_help;
        } else if (a[0] == u'-' && a[1] == u'-') {
            // Only words with two dashes are caught here. Something like "-x" falls through and is
            // taken as the command or, once there is one, as an operand.
            snprintf(error, (size_t)capacity, "unknown option %s", name);
            return -1;
        } else if (o->command == command_none) {
            // The first bare word has to be a command; those after it are operands, even if they
            // spell a command name.
            static const struct {
                const char16_t* name;
                int command;
            } commands[] = {{u"record", command_record},   {u"info", command_info},       {u"play", command_play},
                            {u"settings", command_settings}, {u"infobox", command_infobox}, {u"about", command_about},
                            {u"help", command_help}};
            for (const auto& c : commands)
                if (is(a, c.name)) o->command = c.command;
            if (o->command == command_none) {
                snprintf(error, (size_t)capacity, "unknown command %s", name);
                return -1;
            }
        } else if (o->operand_count < max_operands) {
            o->operands[o->operand_count++] = a;
        } else {
            snprintf(error, (size_t)capacity, "too many files");
            return -1;
        }
        // Only branches that take a value set bad, so value is not null here. It still points at
        // the offending word although i has moved on.
        if (bad) {
            char shown[256];
            text16_to_utf8(value, shown, (int)sizeof shown);
            snprintf(error, (size_t)capacity, "bad value for %s: %s", name, shown);
            return -1;
        }
    }
    if (o->command == command_none) {
        snprintf(error, (size_t)capacity, "no command given");
        return -1;
    }
    // 1 means exactly one operand, -1 at least one, 0 no demand at this point. Settings and about
    // refuse operands further down, while record and help accept whatever number was given.
    int needs = o->command == command_play || o->command == command_infobox ? 1 : o->command == command_info ? -1 : 0;
    if (needs == 1 && o->operand_count != 1) {
        snprintf(error, (size_t)capacity, "this command takes exactly one file");
        return -1;
    }
    if (needs == -1 && o->operand_count < 1) {
        snprintf(error, (size_t)capacity, "info needs at least one file or folder");
        return -1;
    }
    if ((o->command == command_settings || o->command == command_about) && o->operand_count > 0) {
        snprintf(error, (size_t)capacity, "this command takes no files");
        return -1;
    }
    return 0;
}
