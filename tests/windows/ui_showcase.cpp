// Shows one of the plug-in's windows for a screenshot, through in_velloq.dll as the player loads
// it:  ui_showcase PLUGIN.dll WORK_FOLDER settings|info|warning|about
// Once the window is on the screen it prints "READY x y width height" (screen pixels) and
// keeps it open until a file named "close-now" appears in WORK_FOLDER.
#include <windows.h>

#include <stdio.h>
#include <wchar.h>

#include <string>

#include "dialog_reader.h"
#include "base/plugin_record.h"
#include "support/med_writer.h"
#include "support/protracker_writer.h"
#include "idle_output.h"

namespace {

// Copies the given library into the work folder, sets up its record as a player would and opens
// the chosen window on the main thread. A presenter thread, started just before, finds that window
// by thread id and caption, reports its rectangle and closes it when told to. Closing it lets the
// window call in wmain return, after which the presenter is joined and the record is stopped and
// quit.
typedef plugin_record*(VQ_HOOK* get_record_fn)(void);

// Handed to the presenter by pointer, so wmain must set caption and message_box before
// start_driver and keep the struct alive until finish_driver.
struct showing {
    DWORD thread;
    const wchar_t* caption;
    std::wstring close_file;
    bool message_box;
};

void present(void* raw)
{
    showing* s = (showing*)raw;
    HWND window = wait_for_dialog(s->thread, s->caption, 30000);
    if (!window) {
        printf("NOT SHOWN\n");
        // Output to a pipe is buffered; without the flush, a script waiting for the line would not
        // see it in time.
        fflush(stdout);
        return;
    }
    Sleep(300);  // let it paint
    RECT r;
    GetWindowRect(window, &r);
    printf("READY %ld %ld %ld %ld\n", r.left, r.top, r.right - r.left, r.bottom - r.top);
    fflush(stdout);
    // Gives up after about two minutes (2400 waits of 50 ms) and closes the window anyway, so a
    // missing close file cannot hold the program for ever.
    for (int waited = 0; waited < 120000; waited += 50) {
        if (GetFileAttributesW(s->close_file.c_str()) != INVALID_FILE_ATTRIBUTES) break;
        Sleep(50);
    }
    if (s->message_box) click_button(window, IDOK);
    else press_close_box(window);
}

// The length -1 makes the conversion include the terminator, so out is a complete string. A
// failure, including a text that needs more than 2048 bytes, gives an empty string.
std::string narrow(const wchar_t* text)
{
    char out[2048];
    int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, out, sizeof out, nullptr, nullptr);
    return n > 0 ? std::string(out) : std::string();
}

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc < 4) {
        fprintf(stderr, "usage: ui_showcase PLUGIN.dll WORK_FOLDER settings|info|warning|about\n");
        return 2;
    }
    std::wstring folder = argv[2];
    std::wstring dll_copy = folder + L"\\in_velloq.dll";
    // FALSE lets the copy replace the one left by an earlier run.
    if (!CopyFileW(argv[1], dll_copy.c_str(), FALSE)) return 1;
    HMODULE library = LoadLibraryW(dll_copy.c_str());
    get_record_fn get = library ? (get_record_fn)(void*)GetProcAddress(library, "winampGetInModule2") : nullptr;
    if (!get) return 1;
    plugin_record* record = get();
    record->instance = library;
    record->output = &idle_output;
    record->init();

    std::wstring which = argv[3];
    showing s = {GetCurrentThreadId(), L"", folder + L"\\close-now", false};
    // The same path in two encodings: UTF-8 for the functions that write the file, UTF-16 for the
    // record.
    std::string module_file = narrow((folder + L"\\showcase.mmd2").c_str());
    std::u16string module16((const char16_t*)(folder + L"\\showcase.mmd2").c_str());
    if (which == L"info" || which == L"warning") {
        // The lengths are milliseconds and cover different shapes of time: 125000 is 2:05, and
        // 3723000 is 1:02:03, which needs an hours field.
        med_module_design design = med_design_with_song_lengths(med_format_mmd2, {125000, 64000, 3723000, 9000, 42000});
        design.name = "Quaverly Showcase";
        design.channels = 8;
        design.annotation = "A module of five songs written for the screenshots.\r\n"
                          "Pick a song and press \"Play this song\" to hear it at once.";
        if (which == L"info") {
            write_med_file(module_file, design);
        } else {
            // The file keeps its .mmd2 name but holds ProTracker data, so name and content
            // disagree.
            write_bytes_file(module_file, write_protracker_module("not a MED module"));
        }
    }
    HANDLE presenter = nullptr;
    if (which == L"settings") {
        s.caption = L"Quaverly";
        presenter = start_driver(present, &s);
        record->configure(nullptr);
    } else if (which == L"info") {
        if (record->play(module16.c_str()) != 0) return 1;
        s.caption = L"OctaMED module";
        presenter = start_driver(present, &s);
        record->info_box(module16.c_str(), nullptr);
    } else if (which == L"warning") {
        s.caption = L"Quaverly";
        s.message_box = true;
        presenter = start_driver(present, &s);
        record->info_box(module16.c_str(), nullptr);
    } else if (which == L"about") {
        s.caption = L"About Quaverly";
        s.message_box = true;
        presenter = start_driver(present, &s);
        record->about(nullptr);
    } else {
        return 2;
    }
    // Reached only after one of the branches started a presenter, since an unknown word returns
    // earlier. The join comes before the end of s, which the thread still uses.
    finish_driver(presenter);
    record->stop();
    record->quit();
    return 0;
}
