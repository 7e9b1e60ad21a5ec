// info: the title and length a playlist shows for each file, through the file-information
// hook alone, and how long the whole list took.
#include <stdio.h>

#include "commands.h"
#include "file_list.h"
#include "base/text16.h"
#include "base/time_text.h"

enum { title_units = 2048 };  // the player's title buffer

int run_info(plugin_host* host, const host_options* options)
{
    std::vector<std::u16string> files;
    int result = expand_file_operands(options->operands, options->operand_count, &files) == 0 ? 0 : 1;
    char error[256];
    if (plugin_host_start(host, error, (int)sizeof error) != 0) {
        fprintf(stderr, "velloq_host: %s\n", error);
        return 1;
    }
    if (!host->record->describe_file) {
        fprintf(stderr, "velloq_host: the plug-in has no file-information hook\n");
        return 1;
    }
    int64_t start = host_now_ms();
    for (const std::u16string& file : files) {
        static char16_t title[title_units + 1];
        title[0] = 0;
        title[title_units] = 0;  // a title the plug-in did not end stops here
        int length = -2;
        host->record->describe_file(file.c_str(), title, &length);
        static char name[3 * host_path_capacity], shown[3 * title_units];
        text16_to_utf8(file.c_str(), name, (int)sizeof name);
        text16_to_utf8(title, shown, (int)sizeof shown);
        if (length < 0) {
            printf("%s\t%s\t%d\n", name, shown, length);
        } else {
            char time[32];
            format_time(length, time, (int)sizeof time);
            printf("%s\t%s\t%s (%d ms)\n", name, shown, time, length);
        }
    }
    int64_t took = host_now_ms() - start;
    printf("listed %d files in %lld ms\n", (int)files.size(), (long long)took);
    return result;
}
