// What the plug-in needs of the operating system, in its own terms. One implementation per
// system lives beside this header (windows/, linux/); nothing else knows which one it runs on.
// Paths and user-visible texts are UTF-16 (char16_t) everywhere.
#pragma once
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

#if defined(_WIN32) && !defined(_WIN64)
#define VQ_CALLBACK __stdcall  // dialog procedures use the window system's convention
#else
#define VQ_CALLBACK
#endif

// ---- how a call says it worked -------------------------------------------------------------
// Every call that can fail answers with one of these; what it finds or hands out comes
// through its out-parameters, which hold something only on platform_ok. A question answers
// bool; a call that cannot fail returns nothing.
enum platform_result {
    platform_ok,
    platform_refused,  // the system will not do it: no such file or folder, read-only, not a
                       // regular file, a name it cannot take or that would read back as
                       // something else, too long for the buffer, not a window of ours
    platform_no_room,  // the disk has no room for the new content
    platform_failed,   // the system failed part way (an I/O error, no memory)
};

// ---- threads -------------------------------------------------------------------------------
struct platform_thread;
typedef int (*platform_thread_entry)(void* argument);

// Starts a thread at once with the default stack size and hands out its handle.
platform_result platform_thread_start(platform_thread_entry entry, void* argument, platform_thread** thread);
// Whether the thread has ended, waiting up to timeout_ms for it (a null handle has).
bool platform_thread_ended(platform_thread* thread, int timeout_ms);
// Releases the handle. A thread that still runs goes on running, detached.
void platform_thread_close(platform_thread* thread);
void platform_sleep_ms(int milliseconds);

// ---- files and folders ---------------------------------------------------------------------
// The separator that the system's own paths use (the library's file name is split at it).
extern const char16_t platform_path_separator;
// Does the unit separate a path's folders? '/' on Linux, where a backslash is part of a name;
// '/' and '\\' on Windows.
bool platform_is_path_separator(char16_t unit);
// The part of a path after its last separator; the path itself without one, an empty text for
// null.
const char16_t* platform_file_part(const char16_t* path);
// The folder of the file a path names, as the system reads the path, into folder (capacity
// units, terminated): the path up to its last separator; "." (the current folder) for a path
// without a folder or with only the root of the current drive; a drive's root as "C:\" on
// Windows, since "C:" alone names that drive's current folder. Refused, with folder empty,
// when it does not fit.
platform_result platform_folder_of(const char16_t* path, char16_t* folder, int capacity);

// Opens a regular file (a disk file on Windows) for binary reading ("rb") into *file. Refused
// when the path names anything else (a folder, a pipe or FIFO, a device), or when it is not
// valid UTF-16 (an unpaired surrogate never opens some other file). A name that is not a
// regular file is refused at once: it never blocks the caller.
platform_result platform_open_read(const char16_t* path, FILE** file);
// The length in bytes of an open file.
platform_result platform_file_size(FILE* file, int64_t* size);
// Seeks from the start of the file to a position that may not fit a 32-bit long.
platform_result platform_seek_from_start(FILE* file, uint32_t position);
// A mark of the folder the process was in before it entered another, to return to it exactly:
// Linux keeps an open handle of the folder (which also leads back into a folder that was
// renamed, deleted or whose name is not valid UTF-8), Windows its full path.
struct platform_folder_mark {
    intptr_t handle;
    char16_t path[262];
};
// Marks the current folder, then enters folder. On any failure the process stays where it was
// and nothing is marked.
platform_result platform_enter_folder(const char16_t* folder, platform_folder_mark* back);
// Returns to the marked folder and releases the mark. Refused when nothing is marked; failed
// when the process could not return and is still in the folder it entered: the caller must
// say so.
platform_result platform_return_to_folder(platform_folder_mark* back);
// A folder in the 8-bit form that libxmp's file functions take, so that libxmp can look up a
// module's instrument files there without the process entering it: a malloc'd copy into
// *named. Refused when the folder has no such form that names it exactly (the caller enters it
// instead).
platform_result platform_instrument_folder(const char16_t* folder, char** named);
// Does name (8-bit, '/' between its folders, relative to folder), looked up as libxmp looks up
// an instrument file (the last part in any case of A to Z), lead to something that is not a
// regular file or a folder (a FIFO, a socket, a device, or a link to one)? Opening it could
// wait for ever. False also when there is nothing of that name. Never opens it.
bool platform_names_special_file(const char16_t* folder, const char* name);
// Like GetModuleFileNameW for the library whose instance handle the host gave: its full path
// (a library loaded by a relative name is named from the current folder of the moment) and
// its length, cut to capacity - 1 units and terminated as GetModuleFileNameW cuts it.
platform_result platform_module_file_name(void* instance, char16_t* buffer, int capacity, int* length);
// The folder where this user's application settings belong (Windows: the application-data
// folder; Linux: $XDG_CONFIG_HOME, else ~/.config), terminated in buffer. Refused when it is
// not known or does not fit into capacity units.
platform_result platform_user_settings_folder(char16_t* buffer, int capacity);
// Creates one folder when it is not there yet: ok when a folder of that name is there now,
// *made telling whether this call made it.
platform_result platform_make_folder(const char16_t* path, bool* made);
// Removes a folder that is empty (one this process made and then did not use).
platform_result platform_remove_empty_folder(const char16_t* path);
// Is there a file (not a folder) of that name?
bool platform_file_exists(const char16_t* path);

// ---- settings file (INI) -------------------------------------------------------------------
// The integer value of key in section; fallback when the file, section or key is absent or
// cannot be read, as the profile functions do.
int platform_ini_read_int(const char16_t* path, const char16_t* section, const char16_t* key, int fallback);
enum { platform_ini_most_values = 8 };  // keys written at one time
struct platform_ini_value {
    const char16_t* key;
    const char16_t* value;
};
// Sets every key = value of values (1 to platform_ini_most_values of them) in section,
// creating what is missing and keeping every other byte of the file. The whole new content is
// made first and then written in one go: an existing file is rewritten in place once the room
// for all of it is reserved (a full disk fails before a byte changes), a new one is written
// beside it and renamed into place. Whatever fails, the file is left as it was (a write that
// fails part way puts the old bytes back) and no other file is left behind. Refused also for
// a file that is read-only or not a regular file, one with no folder for it, and a name or
// value that would read back as something else.
platform_result platform_ini_write_values(const char16_t* path, const char16_t* section,
                                          const platform_ini_value* values, int count);

// ---- windows, messages and dialogs ---------------------------------------------------------
// Window handles and the library instance are opaque words. Message and style numbers are
// those of the Windows user interface, in which the dialogs and their controls are laid out.
enum {
    vq_wm_close = 0x0010,
    vq_wm_setfont = 0x0030,
    vq_wm_getfont = 0x0031,
    vq_wm_initdialog = 0x0110,
    vq_wm_command = 0x0111,
    vq_wm_user = 0x0400,

    vq_cb_err = -1,
    vq_cb_addstring = 0x0143,
    vq_cb_getcursel = 0x0147,
    vq_cb_setcursel = 0x014E,
    vq_cb_getitemdata = 0x0150,
    vq_cb_setitemdata = 0x0151,
    vq_bm_getcheck = 0x00F0,
    vq_bm_setcheck = 0x00F1,
    vq_bst_checked = 1,

    vq_idok = 1,
    vq_idcancel = 2,

    vq_mb_ok = 0x0,
    vq_mb_iconwarning = 0x30,
    vq_mb_iconinformation = 0x40,
};

// Window styles used by the dialogs.
#define VQ_WS_CHILD 0x40000000u
#define VQ_WS_VISIBLE 0x10000000u
#define VQ_WS_DISABLED 0x08000000u
#define VQ_WS_BORDER 0x00800000u
#define VQ_WS_VSCROLL 0x00200000u
#define VQ_WS_TABSTOP 0x00010000u
#define VQ_CBS_DROPDOWNLIST 0x0003u
#define VQ_BS_DEFPUSHBUTTON 0x0001u
#define VQ_BS_AUTOCHECKBOX 0x0003u
#define VQ_ES_MULTILINE 0x0004u
#define VQ_ES_AUTOVSCROLL 0x0040u
#define VQ_ES_READONLY 0x0800u

typedef intptr_t(VQ_CALLBACK* platform_dialog_proc)(void* dialog, unsigned message, uintptr_t wparam,
                                                     intptr_t lparam);

// Posts (never sends) a message to a window; does nothing for a null window.
void platform_post_message(void* window, unsigned message, uintptr_t wparam, intptr_t lparam);
// Sends a message to a window that belongs to the calling thread, its answer into *answer.
// Refused, with nothing sent, for a null window or one of another thread: a send there would
// wait until that thread reads its messages.
platform_result platform_send_to_own_window(void* window, unsigned message, uintptr_t wparam, intptr_t lparam,
                                            intptr_t* answer);
// A modal message box; returns the button pressed, as the window system gives it.
int platform_message_box(void* parent, const char16_t* text, const char16_t* caption, unsigned flags);

// Runs a modal dialog from an in-memory DLGTEMPLATE; *ended_with gets the value given to
// platform_end_dialog. Refused or failed when the dialog could not be created.
platform_result platform_run_dialog_template(void* instance, const void* dialog_template, void* parent,
                                             platform_dialog_proc procedure, intptr_t init_parameter,
                                             intptr_t* ended_with);
// Creates a child control of a predefined class ("STATIC", "COMBOBOX", "BUTTON", "EDIT") into
// *control; the style is used as given.
platform_result platform_create_control(void* parent, const char16_t* class_name, const char16_t* text,
                                        uint32_t style, int x, int y, int width, int height, int id,
                                        void* instance, void** control);
// The window system's own values pass through as they are: answers, not reports of success
// (a message's answer, 0 from a window that is not there; the item of an id, null when there
// is none; the word kept with a window).
intptr_t platform_send_message(void* window, unsigned message, uintptr_t wparam, intptr_t lparam);
void* platform_dialog_item(void* dialog, int id);
void platform_end_dialog(void* dialog, intptr_t result);
void platform_set_user_data(void* window, intptr_t value);
intptr_t platform_get_user_data(void* window);
