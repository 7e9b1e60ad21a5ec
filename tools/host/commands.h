// The host's commands. Each gets the plug-in loaded (record taken, slots not yet filled) and
// returns the program's exit code: 0 done, 1 the plug-in or a file failed, 2 bad usage.
#pragma once
#include "cli.h"
#include "plugin_host.h"

int run_record(plugin_host* host, const host_options* options);
int run_info(plugin_host* host, const host_options* options);
int run_play(plugin_host* host, const host_options* options);
int run_settings(plugin_host* host, const host_options* options);
int run_infobox(plugin_host* host, const host_options* options);
int run_about(plugin_host* host, const host_options* options);
