// A host of our own: loads the plug-in from its file as the player does, fills the player's
// slots and drives the hooks.
#include <stdio.h>
#include <string.h>
#include <string>

#include "host/plugin_record.h"

#if defined(_WIN32)
#include <windows.h>
typedef plugin_record*(VQ_HOOK* get_record_fn)(void);
static std::u16string widen(const wchar_t* s) { return std::u16string((const char16_t*)s); }
static std::string narrow(const std::u16string& s)
{
    char out[4096];
    int n = WideCharToMultiByte(CP_UTF8, 0, (const wchar_t*)s.c_str(), -1, out, sizeof out, nullptr, nullptr);
    return n > 0 ? std::string(out) : std::string();
}
#else
#include <dlfcn.h>
typedef plugin_record* (*get_record_fn)(void);
static std::u16string widen(const char* s)
{
    std::u16string out;
    for (const unsigned char* p = (const unsigned char*)s; *p;) {
        unsigned c = *p++;
        int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
        if (extra) c &= 0x3F >> extra;
        for (int k = 0; k < extra && (*p & 0xC0) == 0x80; k++) c = (c << 6) | (*p++ & 0x3F);
        if (c >= 0x10000) {
            out += (char16_t)(0xD800 + ((c - 0x10000) >> 10));
            out += (char16_t)(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            out += (char16_t)c;
        }
    }
    return out;
}
static std::string narrow(const std::u16string& s)
{
    std::string out;
    for (size_t i = 0; i < s.size(); i++) {
        unsigned c = s[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size()) c = 0x10000 + ((c - 0xD800) << 10) + (s[++i] - 0xDC00);
        if (c < 0x80) out += (char)c;
        else if (c < 0x800) out += (char)(0xC0 | (c >> 6)), out += (char)(0x80 | (c & 0x3F));
        else if (c < 0x10000)
            out += (char)(0xE0 | (c >> 12)), out += (char)(0x80 | ((c >> 6) & 0x3F)), out += (char)(0x80 | (c & 0x3F));
        else
            out += (char)(0xF0 | (c >> 18)), out += (char)(0x80 | ((c >> 12) & 0x3F)),
                out += (char)(0x80 | ((c >> 6) & 0x3F)), out += (char)(0x80 | (c & 0x3F));
    }
    return out;
}
#endif

#if defined(_WIN32)
int wmain(int argc, wchar_t** argv)
#else
int main(int argc, char** argv)
#endif
{
    if (argc < 2) {
        fprintf(stderr, "usage: velloq_host PLUGIN [FILE...]\n");
        return 2;
    }
#if defined(_WIN32)
    HMODULE library = LoadLibraryW(argv[1]);
    get_record_fn get = library ? (get_record_fn)(void*)GetProcAddress(library, "winampGetInModule2") : nullptr;
    void* instance = library;
#else
    void* library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    get_record_fn get = library ? (get_record_fn)dlsym(library, "winampGetInModule2") : nullptr;
    void* instance = library;
#endif
    if (!get) {
        fprintf(stderr, "velloq_host: cannot load the plug-in from %s\n", narrow(widen(argv[1])).c_str());
        return 1;
    }
    plugin_record* record = get();
    record->instance = instance;
    printf("version 0x%08lX\n", (unsigned long)(uintptr_t)record->version);
    printf("description %s\n", narrow(record->description).c_str());
    for (const char* p = record->extensions; *p; p += strlen(p) + 1) {
        const char* ext = p;
        p += strlen(p) + 1;
        printf("extension %s: %s\n", ext, p);
    }
    record->init();
    for (int i = 2; i < argc; i++) {
        std::u16string path = widen(argv[i]);
        printf("%s: %s\n", narrow(path).c_str(), record->recognize(path.c_str()) ? "claimed" : "not claimed");
    }
    record->quit();
    return 0;
}
