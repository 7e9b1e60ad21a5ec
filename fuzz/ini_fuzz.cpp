// The Linux settings file on any contents: reading a key never fails, and writing one changes
// that key's value (or adds the key) and leaves every other byte of the file as it was.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "fuzz/fuzz_file.h"
#include "platform/platform.h"

namespace {

// Names the writer is asked to use, legal and not: case, blanks, '=' and ']' inside.
const char* const sections[] = {"velloq", "VELLOQ", "other", "a b", "x]y", " velloq", ""};
const char* const keys[] = {"separation", "Play_All", "interpolation", "k=v", ";c", "[s", "amiga_filter", "a b"};

std::u16string widen(const char* text)
{
    std::u16string wide;
    for (; *text; text++) wide += (char16_t)(unsigned char)*text;
    return wide;
}

std::string file_contents(void)
{
    std::string bytes;
    FILE* file = fopen(fuzz_file_name().c_str(), "rb");
    if (!file) return bytes;
    char block[4096];
    size_t got;
    while ((got = fread(block, 1, sizeof block, file)) > 0) bytes.append(block, got);
    fclose(file);
    return bytes;
}

bool only_bytes_of(const std::string& piece, const std::string& allowed)
{
    for (char c : piece)
        if (allowed.find(c) == std::string::npos) return false;
    return true;
}

// One key written alone: 0 when written, -1 otherwise.
int write_key(const char16_t* path, const char16_t* section, const char16_t* key, const char16_t* value)
{
    platform_ini_value one = {key, value};
    return platform_ini_write_values(path, section, &one, 1) == platform_ok ? 0 : -1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3) return 0;
    const char* section = sections[data[0] % (sizeof sections / sizeof *sections)];
    const char* key = keys[data[1] % (sizeof keys / sizeof *keys)];
    int value = (int8_t)data[2] * 1000 + data[0];
    std::u16string path = fuzz_file_with(data + 3, size - 3);
    if (path.empty()) return 0;
    std::string before((const char*)data + 3, size - 3);

    platform_ini_read_int(path.c_str(), widen(section).c_str(), widen(key).c_str(), 7);

    std::string text = std::to_string(value);
    if (write_key(path.c_str(), widen(section).c_str(), widen(key).c_str(), widen(text.c_str()).c_str()) != 0) {
        if (file_contents() != before) abort();  // a refused write leaves the file alone
        return 0;
    }
    std::string after = file_contents();
    if (platform_ini_read_int(path.c_str(), widen(section).c_str(), widen(key).c_str(), value + 1) != value) abort();

    // before = head + removed + tail, after = head + added + tail: what went is part of one
    // line (the old value; lines end at "\n", so a lone "\r" is part of a value), what came
    // is made of the value, the key, the section and line breaks.
    size_t head = 0;
    while (head < before.size() && head < after.size() && before[head] == after[head]) head++;
    size_t tail = 0;
    while (tail < before.size() - head && tail < after.size() - head &&
           before[before.size() - 1 - tail] == after[after.size() - 1 - tail])
        tail++;
    std::string removed = before.substr(head, before.size() - head - tail);
    std::string added = after.substr(head, after.size() - head - tail);
    if (removed.find('\n') != std::string::npos) abort();
    if (!only_bytes_of(added, text + key + section + "[]=\r\n")) abort();

    // Writing the same value again changes nothing.
    write_key(path.c_str(), widen(section).c_str(), widen(key).c_str(), widen(text.c_str()).c_str());
    if (file_contents() != after) abort();
    return 0;
}
