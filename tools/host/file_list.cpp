/*
 * Builds one flat list from the operands: a name that is no folder goes through as given, and a
 * folder is listed through collect, sorted, and added with its own path in front.
 */
#include "file_list.h"

#include <stdio.h>

#include <algorithm>

#include "host_os.h"
#include "base/text16.h"

static void collect(void* context, const char16_t* name)
{
    ((std::vector<std::u16string>*)context)->push_back(name);
}

int expand_file_operands(const char16_t* const* operands, int count, std::vector<std::u16string>* files)
{
    int result = 0;
    for (int i = 0; i < count; i++) {
        const char16_t* operand = operands[i];
        if (!host_is_folder(operand)) {
            files->push_back(operand);  // also a missing file: the plug-in answers for it
            continue;
        }
        std::vector<std::u16string> names;
        if (host_list_folder(operand, collect, &names) != 0) {
            char shown[1024];
            text16_to_utf8(operand, shown, (int)sizeof shown);
            fprintf(stderr, "velloq_host: cannot read the folder %s\n", shown);
            // The failure is only remembered; the remaining operands are still expanded into
            // files.
            result = -1;
            continue;
        }
        std::sort(names.begin(), names.end());
        std::u16string folder = operand;
        // Avoids a doubled separator: on Linux "songs" and "songs/" both give "songs/a.mp3".
        if (!folder.empty() && folder.back() != u'/' && folder.back() != u'\\') folder += host_path_separator;
        for (const std::u16string& name : names) files->push_back(folder + name);
    }
    return result;
}
