// The host on Windows: the plug-in is a DLL loaded with LoadLibraryW, its main window is a
// real hidden window served by a message loop on the main thread, and its dialogs are real
// windows that a user closes, or that a watcher thread finds and drives.
#include <windows.h>
#include <shlobj.h>

#include <fcntl.h>
#include <io.h>
#include <stdio.h>
#include <string.h>

#include "base/text16.h"
#include "host_os.h"
#include "sim_player.h"

// Carries out the host's system calls through Win32, handing UTF-16 text over by pointer casts.
// The main thread owns the hidden window and pumps its messages, a console event only sets the
// interrupt flag, and the watcher thread looks for dialogs between host_dialogs_begin and
// host_dialogs_end. A modal dialog keeps the main thread inside its own loop, so the watcher works
// it from outside, through window_ops, with sent and posted messages. Begin and end belong in
// pairs, and end has to run on the thread that owns the windows, because it serves their messages
// while it waits.
static_assert(sizeof(wchar_t) == sizeof(char16_t), "UTF-16 wide characters");

const char16_t host_path_separator = u'\\';
const char16_t host_plugin_file_name[] = u"in_velloq.dll";

// Only the type changes, not the text; the equal sizes asserted above are what this cast and the
// reverse ones below rest on.
static const wchar_t* wide(const char16_t* text) { return (const wchar_t*)text; }

int wmain(int argc, wchar_t** argv) { return host_run(argc, (const char16_t* const*)argv); }

// ---- time ----------------------------------------------------------------------------------

int64_t host_now_ms(void) { return (int64_t)GetTickCount64(); }
// A negative time is raised to 0 first: -1 cast to DWORD would be INFINITE, a sleep without end.
void host_sleep_ms(int milliseconds) { Sleep((DWORD)(milliseconds < 0 ? 0 : milliseconds)); }

static std::atomic<int>* interrupt_flag;

// The system calls this on a thread of its own, so it does no more than store to the atomic flag;
// the clearing up is left to the code that polls the flag.
static BOOL WINAPI on_console_event(DWORD event)
{
    if (!interrupt_flag) return FALSE;
    // A closed console or an ended session is a hang-up (129); the keys are Ctrl-C's (130).
    interrupt_flag->store(event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT ? 130 : 129);
    // TRUE marks the event as handled, so after Ctrl-C the default handler, which would end the
    // process at once, does not run.
    return TRUE;
}

void host_catch_interrupt(std::atomic<int>* flag)
{
    // Set before the handler is registered, so that an event arriving right away already finds the
    // flag.
    interrupt_flag = flag;
    SetConsoleCtrlHandler(on_console_event, TRUE);
}

// ---- files and folders ---------------------------------------------------------------------

FILE* host_open_file(const char16_t* path, const char* mode)
{
    // _wfopen wants its mode as wide text too, so a short mode such as "rb" is widened first.
    char16_t wide_mode[8];
    text16_widen(wide_mode, 8, mode, 7);
    return _wfopen(wide(path), wide(wide_mode));
}

int host_is_folder(const char16_t* path)
{
    DWORD a = GetFileAttributesW(wide(path));
    // The failure value has all bits set, the directory bit among them, so it must be ruled out
    // before the bit is tested.
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

int host_file_exists(const char16_t* path)
{
    DWORD a = GetFileAttributesW(wide(path));
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

int host_remove_file(const char16_t* path) { return DeleteFileW(wide(path)) ? 0 : -1; }

FILE* host_create_new_file(const char16_t* path)
{
    // CREATE_NEW makes the check for the name and the creation one step: when the name is taken
    // the call fails and the existing file stays untouched. Share mode 0 keeps others from opening
    // the file while it is being written.
    HANDLE handle = CreateFileW(wide(path), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return nullptr;
    int fd = _open_osfhandle((intptr_t)handle, _O_BINARY);
    FILE* file = fd >= 0 ? _fdopen(fd, "wb") : nullptr;
    // Ownership moves from the handle to the descriptor to the FILE, so only the last owner
    // reached is closed; closing the descriptor closes the handle with it. The file is deleted
    // after that, since share mode 0 forbids deleting it while it is open.
    if (!file) {
        if (fd >= 0) _close(fd);
        else CloseHandle(handle);
        DeleteFileW(wide(path));
    }
    return file;
}

int host_replace_file(const char16_t* from, const char16_t* to)
{
    // Without MOVEFILE_COPY_ALLOWED a move to another volume fails instead of turning into a copy,
    // so both names have to be on one volume.
    return MoveFileExW(wide(from), wide(to), MOVEFILE_REPLACE_EXISTING) ? 0 : -1;
}

int host_path_kind(const char16_t* path)
{
    DWORD a = GetFileAttributesW(wide(path));
    if (a == INVALID_FILE_ATTRIBUTES) return host_path_none;
    // Tested before the directory bit, because a link to a folder or a junction carries both bits
    // and has to be reported as a link.
    if (a & FILE_ATTRIBUTE_REPARSE_POINT) return host_path_link;
    return a & FILE_ATTRIBUTE_DIRECTORY ? host_path_folder : host_path_file;
}

static int file_identity(const char16_t* path, BY_HANDLE_FILE_INFORMATION* info)
{
    // Access 0 is enough to read the identity, and full sharing lets this succeed beside other
    // open handles. FILE_FLAG_BACKUP_SEMANTICS is needed to open a folder; links are followed, as
    // FILE_FLAG_OPEN_REPARSE_POINT is not given.
    HANDLE handle = CreateFileW(wide(path), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return -1;
    int ok = GetFileInformationByHandle(handle, info) != 0;
    CloseHandle(handle);
    return ok ? 0 : -1;
}

int host_same_file(const char16_t* a, const char16_t* b)
{
    BY_HANDLE_FILE_INFORMATION info_a, info_b;
    // A name that cannot be opened counts as different, so 0 does not prove that two files exist.
    if (file_identity(a, &info_a) != 0 || file_identity(b, &info_b) != 0) return 0;
    return info_a.dwVolumeSerialNumber == info_b.dwVolumeSerialNumber &&
           info_a.nFileIndexHigh == info_b.nFileIndexHigh && info_a.nFileIndexLow == info_b.nFileIndexLow;
}

int host_process_id(void) { return (int)GetCurrentProcessId(); }

int host_name_units(const char16_t* name) { return text16_length(name); }

int host_absolute_path(const char16_t* path, char16_t* out, int capacity)
{
    if (!path || !path[0] || capacity < 1) return -1;
    // On success the result is the length without the terminator; when the buffer is too small it
    // is the size needed with it. For "C:\a" and a capacity of 4 the call returns 5, which the
    // test below refuses; with a capacity of 5 it returns 4 and passes.
    DWORD n = GetFullPathNameW(wide(path), (DWORD)capacity, (wchar_t*)out, nullptr);
    return n > 0 && n < (DWORD)capacity ? 0 : -1;
}

host_private_folder_result host_make_private_folder(char16_t* buffer, int capacity)
{
    // The temporary folder is the user's own; the system gives its name as UTF-16 text.
    wchar_t temporary[MAX_PATH + 1];
    DWORD n = GetTempPathW(MAX_PATH + 1, temporary);
    if (n == 0 || n > MAX_PATH) return host_private_folder_too_long;
    // The process id keeps hosts that run side by side apart, and the attempt number steps past
    // folders left under the same id. Only a taken name leads to another try; any other error ends
    // the search.
    for (int attempt = 0; attempt < 100; attempt++) {
        char name[64];
        snprintf(name, sizeof name, "velloq_host-%lu-%d", (unsigned long)GetCurrentProcessId(), attempt);
        char16_t name16[64];
        utf8_to_text16(name, name16, 64);
        // GetTempPathW ends its path with a backslash, so the name is appended without a
        // separator.
        text16_copy(buffer, capacity, (const char16_t*)temporary);
        text16_append(buffer, capacity, name16);
        // A path that fills the buffer may have been cut, so it is refused before anything is
        // created: with a capacity of 64, a length of 63 already counts as too long.
        if (text16_length(buffer) >= capacity - 1) return host_private_folder_too_long;
        // CreateDirectoryW fails on an existing name, so a folder that was already there is never
        // taken for the new one.
        if (CreateDirectoryW(wide(buffer), nullptr)) return host_private_folder_made;
        if (GetLastError() != ERROR_ALREADY_EXISTS) return host_private_folder_refused;
    }
    return host_private_folder_refused;
}

int host_remove_folder(const char16_t* path) { return RemoveDirectoryW(wide(path)) ? 0 : -1; }

// The plug-in finds its user's folder through SHGetFolderPathW, which reads the user's
// registry, not this process's environment. The library's import of it is pointed at a
// function that answers the application-data folder with the host's folder.
typedef HRESULT(WINAPI* get_folder_path_function)(HWND, int, HANDLE, DWORD, LPWSTR);
// The address found in the library's import slot before it was changed; requests for other folders
// still go there.
static get_folder_path_function system_get_folder_path;
static wchar_t redirected_settings_folder[MAX_PATH];

static HRESULT WINAPI redirected_get_folder_path(HWND window, int folder, HANDLE token, DWORD flags, LPWSTR path)
{
    // Flags such as CSIDL_FLAG_CREATE may be combined with the folder number, so they are masked
    // off before the comparison.
    if ((folder & ~CSIDL_FLAG_MASK) != CSIDL_APPDATA || !path)
        return system_get_folder_path(window, folder, token, flags, path);
    // SHGetFolderPathW's contract gives path room for MAX_PATH units, and
    // host_redirect_user_settings_folder refuses longer folders, so the copy fits.
    lstrcpyW(path, redirected_settings_folder);
    return S_OK;
}

// Walks the import table of the loaded image and swaps the address in the slot for
// SHGetFolderPathW. Only this library's imports change; the host's own calls and those of other
// modules still reach the system. A function the library looks up at run time has no slot here and
// is not affected.
int host_redirect_user_settings_folder(void* library, const char16_t* folder)
{
    if (!library || text16_length(folder) >= MAX_PATH) return -1;
    text16_copy((char16_t*)redirected_settings_folder, MAX_PATH, folder);
    // A module handle is the address at which the image is mapped; the offsets in its headers and
    // tables count from there.
    BYTE* base = (BYTE*)library;
    IMAGE_NT_HEADERS* headers = (IMAGE_NT_HEADERS*)(base + ((IMAGE_DOS_HEADER*)base)->e_lfanew);
    IMAGE_DATA_DIRECTORY imports = headers->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (imports.VirtualAddress == 0) return -1;
    int patched = 0;
    for (IMAGE_IMPORT_DESCRIPTOR* d = (IMAGE_IMPORT_DESCRIPTOR*)(base + imports.VirtualAddress); d->Name; d++) {
        if (d->OriginalFirstThunk == 0) continue;  // names are needed to find the function
        // Two arrays run in parallel: names still tells what was imported, while the loader has
        // overwritten slots with the functions' addresses. They must advance together, or the
        // wrong slot would be changed.
        IMAGE_THUNK_DATA* names = (IMAGE_THUNK_DATA*)(base + d->OriginalFirstThunk);
        IMAGE_THUNK_DATA* slots = (IMAGE_THUNK_DATA*)(base + d->FirstThunk);
        for (; names->u1.AddressOfData; names++, slots++) {
            // An import by ordinal has no name record, so its value must not be followed as an
            // offset.
            if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
            IMAGE_IMPORT_BY_NAME* name = (IMAGE_IMPORT_BY_NAME*)(base + names->u1.AddressOfData);
            if (strcmp((const char*)name->Name, "SHGetFolderPathW") != 0) continue;
            DWORD protection;
            // The slot may lie in a page that is read-only once the library is loaded, so it is
            // made writable for the change and put back afterwards.
            if (!VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, PAGE_READWRITE, &protection))
                return -1;
            // On a second call the slot already holds the redirecting function; saving that as the
            // system's would make it call itself without end. The real address is also stored
            // before the slot changes, so that a call through the slot finds it set.
            if (slots->u1.Function != (ULONG_PTR)redirected_get_folder_path)
                system_get_folder_path = (get_folder_path_function)slots->u1.Function;
            slots->u1.Function = (ULONG_PTR)redirected_get_folder_path;
            VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, protection, &protection);
            patched++;
        }
    }
    // Fails when no import by that name was found, so the caller learns that the library would
    // still use the real folder.
    return patched > 0 ? 0 : -1;
}

// Cuts the path at each separator in turn and creates the part before it. For "C:\a\b" the
// separator after the colon is skipped, "C:\a" is made in the loop and "C:\a\b" after it.
int host_make_folders(const char16_t* path)
{
    char16_t partial[host_path_capacity];
    text16_copy(partial, host_path_capacity, path);
    for (char16_t* p = partial + 1; *p; p++) {
        if (*p != u'\\' && *p != u'/') continue;
        if (p[-1] == u':') continue;  // the drive's root exists
        char16_t keep = *p;
        *p = 0;
        // The result is ignored because a parent that already exists fails too; the check at the
        // end decides.
        CreateDirectoryW(wide(partial), nullptr);
        *p = keep;
    }
    CreateDirectoryW(wide(partial), nullptr);
    return host_is_folder(partial) ? 0 : -1;
}

int host_list_folder(const char16_t* path, void (*visit)(void* context, const char16_t* name), void* context)
{
    char16_t pattern[host_path_capacity];
    text16_copy(pattern, host_path_capacity, path);
    text16_append(pattern, host_path_capacity, u"\\*");
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(wide(pattern), &found);
    // The root of an empty drive has not even "." to find and reports ERROR_FILE_NOT_FOUND, which
    // counts as an empty list. A missing folder gives another error, and so -1.
    if (search == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_FILE_NOT_FOUND ? 0 : -1;
    do {
        // The attribute test also drops "." and "..". The name lies in found, which the next
        // search step overwrites, so a visitor that keeps it must copy it.
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) visit(context, (const char16_t*)found.cFileName);
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return 0;
}

int host_user_settings_folder(char16_t* buffer, int capacity)
{
    wchar_t folder[MAX_PATH];
    // S_FALSE, which stands for a valid folder number whose folder does not exist, is treated as
    // no folder as well.
    if (SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, folder) != S_OK) return 0;
    text16_copy(buffer, capacity, (const char16_t*)folder);
    return text16_length(buffer);
}

int host_program_folder(char16_t* buffer, int capacity)
{
    wchar_t self[host_path_capacity];
    DWORD n = GetModuleFileNameW(nullptr, self, host_path_capacity);
    // A path that does not fit is cut and the buffer's size returned, so a result equal to the
    // capacity is a failure.
    if (n == 0 || n >= host_path_capacity) return 0;
    // Cutting at the last backslash turns "C:\tools\host.exe" into "C:\tools".
    wchar_t* slash = wcsrchr(self, L'\\');
    if (!slash) return 0;
    *slash = 0;
    text16_copy(buffer, capacity, (const char16_t*)self);
    return text16_length(buffer);
}

// ---- console -------------------------------------------------------------------------------

int host_stdout_is_terminal(void)
{
    DWORD mode;
    // The call succeeds only for a console handle, so output sent to a file or a pipe gives 0.
    return GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) != 0;
}

void host_console_prepare(void)
{
    // UTF-8 bytes, LF line ends as on every other system, and the cursor codes of the
    // progress line.
    SetConsoleOutputCP(CP_UTF8);
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD mode;
    // Adds one bit to the mode in force; for a file or a pipe GetConsoleMode fails and nothing is
    // changed.
    if (GetConsoleMode(out, &mode)) SetConsoleMode(out, mode | 0x0004 /* ENABLE_VIRTUAL_TERMINAL_PROCESSING */);
}

// ---- the plug-in library -------------------------------------------------------------------

// ---- the main window -----------------------------------------------------------------------

static host_window_events window_events;  // main thread only

static LRESULT CALLBACK main_window_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    intptr_t answer = 0;
    // The simulated player comes first: a message it answers goes back to the sender with that
    // answer and does not reach on_post.
    if (sim_player_window_answer(message, (uintptr_t)wparam, (intptr_t)lparam, &answer)) return (LRESULT)answer;
    // Forwards the range from WM_USER up to 0x7FFF; the system's own messages below it and those
    // from 0x8000 on get the default handling.
    if (message >= WM_USER && message < 0x8000 && window_events.on_post) {
        window_events.on_post(window_events.context, message, (uintptr_t)wparam, (intptr_t)lparam);
        return 0;
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

// The window is made without WS_VISIBLE and so stays hidden. It belongs to the calling thread,
// which must also pump and destroy it. The events are copied, but what their context points to has
// to outlive the window.
void* host_window_create(const host_window_events* events, dialog_session*)
{
    // Set before the window exists, because CreateWindowExW already calls the window procedure.
    window_events = *events;
    static const wchar_t class_name[] = L"velloq_host_main";
    WNDCLASSEXW wc;
    memset(&wc, 0, sizeof wc);
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = main_window_procedure;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = class_name;
    RegisterClassExW(&wc);  // fails harmlessly when already registered
    return CreateWindowExW(0, class_name, L"velloq host", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT, 320, 200,
                           nullptr, nullptr, wc.hInstance, nullptr);
}

void host_window_destroy(void* window) { DestroyWindow((HWND)window); }

void host_window_pump(int wait_ms)
{
    // Returns as soon as input arrives, so wait_ms is an upper limit; the loop below then empties
    // the queue without waiting.
    if (wait_ms > 0) MsgWaitForMultipleObjects(0, nullptr, FALSE, (DWORD)wait_ms, QS_ALLINPUT);
    MSG message;
    // The null window takes in messages for every window of this thread, not just the main one.
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

// ---- driving real dialogs ------------------------------------------------------------------

namespace {

void op_caption(void*, void* dialog, char16_t* out, int capacity)
{
    // Leaves an empty string when the window is gone or has no text.
    out[0] = 0;
    GetWindowTextW((HWND)dialog, (wchar_t*)out, capacity);
}

int op_control_count(void*, void* dialog)
{
    int n = 0;
    for (HWND c = GetWindow((HWND)dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) n++;
    return n;
}

// Steps through the same child order as op_control_count, so indices from 0 to count - 1 match; a
// larger one gives null.
void* op_control_at(void*, void* dialog, int index)
{
    HWND c = GetWindow((HWND)dialog, GW_CHILD);
    for (int i = 0; c && i < index; i++) c = GetWindow(c, GW_HWNDNEXT);
    return c;
}

void* op_item(void*, void* dialog, int id) { return GetDlgItem((HWND)dialog, id); }

void op_class_name(void*, void* control, char16_t* out, int capacity)
{
    out[0] = 0;
    GetClassNameW((HWND)control, (wchar_t*)out, capacity);
}

void op_text(void*, void* control, char16_t* out, int capacity)
{
    out[0] = 0;
    GetWindowTextW((HWND)control, (wchar_t*)out, capacity);
}

uint32_t op_style(void*, void* control) { return (uint32_t)GetWindowLongW((HWND)control, GWL_STYLE); }
// Control ids are 16 bits wide in a dialog template; the cast to short restores the sign, so that
// 65535 reads as -1, the usual id of static text.
int op_id(void*, void* control) { return (int)(short)GetDlgCtrlID((HWND)control); }

void op_rect(void*, void* control, int* x, int* y, int* width, int* height)
{
    RECT r;
    GetWindowRect((HWND)control, &r);
    // Treats the rectangle as two points and moves them from screen to parent coordinates: a
    // control at 110,220 in a parent whose client area starts at 100,200 is reported at 10,20.
    MapWindowPoints(nullptr, GetParent((HWND)control), (POINT*)&r, 2);
    *x = r.left, *y = r.top, *width = r.right - r.left, *height = r.bottom - r.top;
}

int op_is_enabled(void*, void* control) { return IsWindowEnabled((HWND)control) ? 1 : 0; }

intptr_t op_send(void*, void* window, unsigned message, uintptr_t wparam, intptr_t lparam)
{
    // Blocks until the dialog's thread has handled the message, so data that lparam points to need
    // only live through the call.
    return (intptr_t)SendMessageW((HWND)window, message, (WPARAM)wparam, (LPARAM)lparam);
}

int op_is_ended(void*, void* dialog);

// A push button that ends the dialog is clicked through the dialog's own queue, as mouse
// input arrives: the modal loop then ends right after handling it. A message sent from this
// thread would be handled inside the loop's wait for messages instead, and a message posted
// to the host's window in that moment (a title update) would be taken and dropped by the
// ending loop.
void post_and_wait_for_end(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam)
{
    PostMessageW(dialog, message, wparam, lparam);
    // Gives up after about two seconds of 5 ms steps, so a button that leaves the dialog open
    // delays the watcher but does not hang it.
    for (int waited = 0; waited < 2000 && !op_is_ended(nullptr, dialog); waited += 5) Sleep(5);
}

// What a mouse click on a button ends in: an auto check box toggles, the dialog hears
// BN_CLICKED. A disabled button takes no click.
void op_click(void*, void* dialog, int id)
{
    HWND button = GetDlgItem((HWND)dialog, id);
    if (button && !IsWindowEnabled(button)) return;
    // The low four bits of the style hold the button's type. An id without a control is treated as
    // a push button, so its command is still posted, with a null control handle.
    LONG kind = button ? GetWindowLongW(button, GWL_STYLE) & 0xF : BS_PUSHBUTTON;
    if (kind == BS_PUSHBUTTON || kind == BS_DEFPUSHBUTTON) {
        post_and_wait_for_end((HWND)dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), (LPARAM)button);
        return;
    }
    if (kind == BS_AUTOCHECKBOX) {
        // BM_SETCHECK changes the mark without telling the dialog, so the command is sent
        // separately below, after the toggle, and its handler reads the new state.
        LRESULT checked = SendMessageW(button, BM_GETCHECK, 0, 0);
        SendMessageW(button, BM_SETCHECK, checked == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED, 0);
    }
    SendMessageW((HWND)dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), (LPARAM)button);
}

void op_pick(void*, void* dialog, int id, int index)
{
    HWND list = GetDlgItem((HWND)dialog, id);
    if (!list) return;
    // CB_SETCURSEL sends no notification of its own; without the CBN_SELCHANGE that follows, the
    // dialog would not learn of the choice.
    SendMessageW(list, CB_SETCURSEL, (WPARAM)index, 0);
    SendMessageW((HWND)dialog, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), (LPARAM)list);
}

void op_close_box(void*, void* dialog) { post_and_wait_for_end((HWND)dialog, WM_CLOSE, 0, 0); }

// EndDialog hides the dialog at once; it is destroyed when its modal loop ends.
int op_is_ended(void*, void* dialog) { return !IsWindow((HWND)dialog) || !IsWindowVisible((HWND)dialog); }

// The entries are matched by position, so their order has to follow the members of dialog_ops.
const dialog_ops window_ops = {
    op_caption, op_control_count, op_control_at, op_item,  op_class_name, op_text,      op_style,    op_id,
    op_rect,    op_is_enabled,    op_send,       op_click, op_pick,       op_close_box, op_is_ended,
};

// host_dialogs_begin fills this in before the thread starts; while the thread runs, stop is the
// field the main thread uses to reach it.
struct watcher {
    HANDLE thread;
    std::atomic<int> stop;
    dialog_session* session;
    HWND handled[32];  // watcher thread only
    int handled_count;
};

watcher the_watcher;

// Each pass over the windows meets a dialog again for as long as it is open; this check keeps it
// from being driven twice.
int is_handled(HWND window)
{
    for (int i = 0; i < the_watcher.handled_count; i++)
        if (the_watcher.handled[i] == window) return 1;
    return 0;
}

void remember(HWND window)
{
    if (the_watcher.handled_count < 32) the_watcher.handled[the_watcher.handled_count++] = window;
}

// A message box is a dialog without the plug-in's controls; its text is in its static controls.
void drive_message_box_window(HWND box)
{
    char16_t caption[128] = {0}, text[1024] = {0};
    GetWindowTextW(box, (wchar_t*)caption, 128);
    for (HWND c = GetWindow(box, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        wchar_t class_name[32] = {0};
        GetClassNameW(c, class_name, 32);
        // Skips controls other than static ones, and the static control that shows the icon, as it
        // holds no message text.
        if (lstrcmpiW(class_name, L"Static") != 0 || (GetWindowLongW(c, GWL_STYLE) & SS_ICON) == SS_ICON) continue;
        char16_t part[1024] = {0};
        GetWindowTextW(c, (wchar_t*)part, 1024);
        if (!part[0]) continue;
        if (text[0]) text16_append(text, 1024, u"\n");
        text16_append(text, 1024, part);
    }
    // The session gets the text while the box is still open; the posted OK then closes it without
    // the watcher waiting.
    drive_message_box(the_watcher.session, text, caption);
    PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
}

// Picks out visible dialogs of this process that were not handled before. It returns TRUE in every
// case, as FALSE would stop EnumWindows before the remaining windows.
BOOL CALLBACK look_at_window(HWND window, LPARAM)
{
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    if (process != GetCurrentProcessId() || !IsWindowVisible(window) || is_handled(window)) return TRUE;
    wchar_t class_name[32] = {0};
    GetClassNameW(window, class_name, 32);
    // #32770 is the system's window class for dialogs, which message boxes share, so the controls
    // looked up below have to tell the two apart.
    if (lstrcmpW(class_name, L"#32770") != 0) return TRUE;
    remember(window);
    if (GetDlgItem(window, info_id_text) || GetDlgItem(window, settings_id_interpolation))
        drive_dialog(the_watcher.session, &window_ops, nullptr, window);
    else
        drive_message_box_window(window);
    return TRUE;
}

DWORD WINAPI watch(void*)
{
    // The flag is read between passes, so a dialog being driven is finished before the thread
    // ends.
    while (!the_watcher.stop.load()) {
        EnumWindows(look_at_window, 0);
        Sleep(10);
    }
    return 0;
}

}  // namespace

int host_dialogs_begin(dialog_session* session, int drive_automatically)
{
    if (!drive_automatically) return 0;
    the_watcher.session = session;
    the_watcher.handled_count = 0;
    the_watcher.stop.store(0);
    the_watcher.thread = CreateThread(nullptr, 0, watch, nullptr, 0, nullptr);
    // When the thread cannot be made the handle stays null: the caller hears that nothing will be
    // driven, and host_dialogs_end returns at once.
    return the_watcher.thread != nullptr;
}

void host_dialogs_end(dialog_session*)
{
    if (!the_watcher.thread) return;
    // A plain wait for the thread could hang: the watcher may be inside SendMessageW to a window
    // of this thread, which returns only once this thread handles messages. With one handle,
    // WAIT_OBJECT_0 + 1 means that input arrived, and WAIT_OBJECT_0 that the watcher has ended.
    the_watcher.stop.store(1);
    // Keep serving this thread's windows while the watcher finishes what it is doing.
    while (MsgWaitForMultipleObjects(1, &the_watcher.thread, FALSE, INFINITE, QS_ALLINPUT) == WAIT_OBJECT_0 + 1)
        host_window_pump(0);
    CloseHandle(the_watcher.thread);
    the_watcher.thread = nullptr;
}
