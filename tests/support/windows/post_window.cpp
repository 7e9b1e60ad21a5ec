// On Windows the window is real and the plug-in's PostMessageW reaches it. Posting returns
// before anyone reads the message, so the call itself is observed: this program's import of
// PostMessageW is pointed at a function that reports the post and then makes it.
#include "support/post_window.h"

#include <windows.h>

#include <atomic>
#include <string.h>

#include "sim_player.h"

namespace {

typedef BOOL(WINAPI* post_function)(HWND, UINT, WPARAM, LPARAM);

std::atomic<posted_message_callback> current_callback{nullptr};
std::atomic<HWND> observed_window{nullptr};
std::atomic<post_function> real_post{nullptr};

BOOL WINAPI observing_post(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (window && window == observed_window.load()) {
        posted_message_callback callback = current_callback.load();
        if (callback) callback(message, (uintptr_t)wparam, (intptr_t)lparam);
    }
    return real_post.load()(window, message, wparam, lparam);
}

// Points the program's import of dll!function at replacement, once the former target is in
// *original (other threads may call through the import at any moment).
bool redirect_import(HMODULE module, const char* dll, const char* function, void* replacement,
                     std::atomic<post_function>* original)
{
    unsigned char* base = (unsigned char*)module;
    IMAGE_NT_HEADERS* nt = (IMAGE_NT_HEADERS*)(base + ((IMAGE_DOS_HEADER*)base)->e_lfanew);
    IMAGE_DATA_DIRECTORY directory = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (!directory.VirtualAddress) return false;
    for (IMAGE_IMPORT_DESCRIPTOR* d = (IMAGE_IMPORT_DESCRIPTOR*)(base + directory.VirtualAddress); d->Name; d++) {
        if (_stricmp((const char*)(base + d->Name), dll) != 0 || !d->OriginalFirstThunk) continue;
        IMAGE_THUNK_DATA* names = (IMAGE_THUNK_DATA*)(base + d->OriginalFirstThunk);
        IMAGE_THUNK_DATA* slots = (IMAGE_THUNK_DATA*)(base + d->FirstThunk);
        for (; names->u1.AddressOfData; names++, slots++) {
            if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
            IMAGE_IMPORT_BY_NAME* name = (IMAGE_IMPORT_BY_NAME*)(base + names->u1.AddressOfData);
            if (strcmp((const char*)name->Name, function) != 0) continue;
            DWORD protection = 0;
            if (!VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, PAGE_READWRITE, &protection))
                return false;
            original->store((post_function)slots->u1.Function);
            slots->u1.Function = (ULONG_PTR)replacement;
            VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, protection, &protection);
            return true;
        }
    }
    return false;
}

WNDPROC static_procedure;

// Messages sent to the window are answered as the simulated player's main window answers them.
LRESULT CALLBACK answering_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    intptr_t answer = 0;
    if (sim_player_window_answer(message, (uintptr_t)wparam, (intptr_t)lparam, &answer)) return (LRESULT)answer;
    return CallWindowProcW(static_procedure, window, message, wparam, lparam);
}

HWND make_window(void)
{
    if (!redirect_import(GetModuleHandleW(nullptr), "user32.dll", "PostMessageW", (void*)observing_post, &real_post))
        return nullptr;
    HWND window = CreateWindowExW(0, L"STATIC", L"velloq test host", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                  GetModuleHandleW(nullptr), nullptr);
    if (window)
        static_procedure = (WNDPROC)SetWindowLongPtrW(window, GWLP_WNDPROC, (LONG_PTR)answering_procedure);
    observed_window.store(window);
    return window;
}

}  // namespace

void* test_post_window(posted_message_callback callback)
{
    current_callback.store(callback);
    static HWND window = make_window();
    // Nobody reads the window's queue; empty it so it never fills.
    MSG message;
    while (window && PeekMessageW(&message, window, 0, 0, PM_REMOVE)) {
    }
    return window;
}
