// The host's command line: velloq_host [--plugin FILE] COMMAND [ARGUMENTS] [OPTIONS].
#pragma once
#include "host_os.h"

enum host_command {
    command_none,
    command_help,
    command_record,
    command_info,
    command_play,
    command_settings,
    command_infobox,
    command_about,
};

enum { max_operands = 250, max_pauses = 8 };

struct pause_point {
    int at_ms;
    int duration_ms;
};

struct host_options {
    int command;
    const char16_t* plugin;  // null: the default plug-in
    const char16_t* operands[max_operands];
    int operand_count;
    // play
    const char16_t* out;  // null: out/<name>.wav
    int realtime;
    int song;  // 1-based; 0 none
    int play_all;
    int seek_ms;  // -1 none
    pause_point pauses[max_pauses];
    int pause_count;
    int dsp;  // sim_dsp_mode
    int visualisation;
    int buffer_ms;
    int volume, pan;  // what the player's volume and pan controls send; -1000 none
    int max_seconds;  // stop the recording after this much audio; 0 none
    long long max_wav_bytes;  // stands in for the format's size limit in tests; 0 none
    // dialogs
    int auto_close;
    int interpolation, separation, amiga_filter, settings_play_all;  // -1: leave
};

// 0 on success; otherwise a message in error (a usage error).
int parse_command_line(int argc, const char16_t* const* argv, host_options* options, char* error, int capacity);
void print_usage(FILE* stream);
