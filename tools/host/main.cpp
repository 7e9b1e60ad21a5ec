// A host of our own: loads the plug-in from its file as the player does, fills the player's
// slots and drives the hooks. The system's own entry point (host_linux.cpp, host_windows.cpp)
// hands the command line over as UTF-16.
#include <stdio.h>

#include "cli.h"
#include "commands.h"
#include "host_os.h"
#include "sim_events.h"
#include "base/text16.h"

int host_run(int argc, const char16_t* const* argv)
{
    host_console_prepare();
    // Taken whole or not at all: an unpaired surrogate or a cut text would name another file.
    for (int i = 1; i < argc; i++) {
        if (text16_to_utf8(argv[i], nullptr, 0) < 0) {
            fprintf(stderr, "velloq_host: argument %d is not valid Unicode text; refused, as it would name another file\n", i);
            return 2;
        }
        if (text16_length(argv[i]) >= host_path_capacity) {
            fprintf(stderr, "velloq_host: argument %d is longer than %d characters; refused\n", i, host_path_capacity - 1);
            return 2;
        }
    }
    sim_events_enable(false);  // the log is for tests; a long play would fill memory
    static host_options options;
    char error[512];
    if (parse_command_line(argc, argv, &options, error, (int)sizeof error) != 0) {
        fprintf(stderr, "velloq_host: %s\n", error);
        print_usage(stderr);
        return 2;
    }
    if (options.command == command_help) {
        print_usage(stdout);
        return 0;
    }
    static char16_t plugin_path[host_path_capacity];
    if (options.plugin) {
        // By its absolute path, as the player loads its plug-ins: the library's name, and so
        // where the plug-in looks for its settings, does not hang on the current folder.
        if (host_absolute_path(options.plugin, plugin_path, host_path_capacity) != 0) {
            fprintf(stderr, "velloq_host: the plug-in's absolute path is too long\n");
            return 1;
        }
    } else if (find_default_plugin(plugin_path, host_path_capacity) != 0) {
        fprintf(stderr, "velloq_host: no plug-in beside this program or in its build tree; name one with --plugin\n");
        return 1;
    }
    static plugin_host host;  // large, and alive as long as the plug-in may post to its window
    if (plugin_host_load(&host, plugin_path, error, (int)sizeof error) != 0) {
        fprintf(stderr, "velloq_host: %s\n", error);
        plugin_host_release(&host);
        return 1;
    }
    int result = 2;
    switch (options.command) {
    case command_record: result = run_record(&host, &options); break;
    case command_info: result = run_info(&host, &options); break;
    case command_play: result = run_play(&host, &options); break;
    case command_settings: result = run_settings(&host, &options); break;
    case command_infobox: result = run_infobox(&host, &options); break;
    case command_about: result = run_about(&host, &options); break;
    default: break;
    }
    plugin_host_release(&host);
    fflush(stdout);
    return result;
}
