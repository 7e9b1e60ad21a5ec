// The host on Linux: the plug-in is a shared object (the simulated player opens it), its main window is a
// headless window record, and its dialogs are handed to the host to be driven.
#include <dirent.h>
#include <pthread.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include "host_os.h"
#include "base/settings_path.h"
#include "base/text16.h"
#include "platform/linux/headless.h"
#include "sim_player.h"

const char16_t host_path_separator = u'/';
const char16_t host_plugin_file_name[] = u"in_velloq.so";

int main(int argc, char** argv)
{
    // argc includes the program's own name, which is why the message allows one argument fewer
    // than the table holds. The tables are static to keep them off the stack, and the converted
    // text stays in place for the whole run.
    enum { max_arguments = 256 };
    static char16_t storage[max_arguments][host_path_capacity];
    static const char16_t* arguments[max_arguments];
    if (argc > max_arguments) {
        fprintf(stderr, "velloq_host: too many arguments (at most %d)\n", max_arguments - 1);
        return 2;
    }
    // A name that is not valid UTF-8 or does not fit is refused whole: mended or cut, it would
    // name some other file.
    for (int i = 0; i < argc; i++) {
        int units = utf8_to_text16(argv[i], storage[i], host_path_capacity);
        if (units < 0) {
            fprintf(stderr, "velloq_host: argument %d is not valid UTF-8 text; refused, as it would name another file\n", i);
            return 2;
        }
        if (units >= host_path_capacity) {
            fprintf(stderr, "velloq_host: argument %d is longer than %d characters; refused\n", i, host_path_capacity - 1);
            return 2;
        }
        arguments[i] = storage[i];
    }
    return host_run(argc, arguments);
}

// ---- time ----------------------------------------------------------------------------------

int64_t host_now_ms(void)
{
    // The monotonic clock does not jump when the wall clock is set, so differences between two
    // readings are usable as durations; a single reading is no time of day. The cast comes before
    // the multiplication to do it in 64 bits.
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (int64_t)now.tv_sec * 1000 + now.tv_nsec / 1000000;
}

void host_sleep_ms(int milliseconds)
{
    struct timespec span = {milliseconds / 1000, (long)(milliseconds % 1000) * 1000000L};
    // A signal cuts nanosleep short and leaves the unslept time in span, so the loop sleeps just
    // the rest. Any other error ends it. A caught interrupt therefore does not shorten the wait:
    // the caller sees the flag only afterwards.
    while (nanosleep(&span, &span) != 0 && errno == EINTR) {
    }
}

static std::atomic<int>* interrupt_flag;

static void on_interrupt(int signal_number)
{
    // Storing into an atomic is about all that a signal handler may do here. The value follows the
    // shell's convention for exit codes: SIGINT (2) gives 130, SIGTERM (15) gives 143. A later
    // signal overwrites an earlier one.
    if (interrupt_flag) interrupt_flag->store(128 + signal_number);
}

void host_catch_interrupt(std::atomic<int>* flag)
{
    // Set before the handlers are installed, so the first signal already finds it. Only the
    // pointer is kept: the flag must live as long as signals can arrive.
    interrupt_flag = flag;
    struct sigaction action;
    // Leaves sa_flags at 0, so without SA_RESTART a blocking call can come back with EINTR.
    memset(&action, 0, sizeof action);
    action.sa_handler = on_interrupt;
    // Caught, a closed pipe makes the write fail (EPIPE) and a file past the size limit stops
    // growing (EFBIG); the run then ends at its next look at the flag.
    for (int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGXFSZ}) sigaction(signal_number, &action, nullptr);
}

// ---- files and folders ---------------------------------------------------------------------

static int to_native(const char16_t* path, char* out, int capacity)
{
    int bytes = text16_to_utf8(path, out, capacity);
    // Fails for an empty path (0 bytes) as well as for one that does not fit with its terminator,
    // so the callers do not hand a cut name to the system. Their buffers have 3 bytes per UTF-16
    // unit, which is enough: a single unit needs at most 3 bytes in UTF-8, and a surrogate pair
    // needs 4 for its two units.
    return bytes > 0 && bytes < capacity ? 0 : -1;
}

FILE* host_open_file(const char16_t* path, const char* mode)
{
    char name[3 * host_path_capacity];
    if (to_native(path, name, (int)sizeof name) != 0) return nullptr;
    return fopen(name, mode);
}

int host_is_folder(const char16_t* path)
{
    char name[3 * host_path_capacity];
    struct stat info;
    // stat follows links, so a link to a folder counts as one. A missing or unconvertible path
    // gives 0, which makes expand_file_operands keep it as a plain name.
    return to_native(path, name, (int)sizeof name) == 0 && stat(name, &info) == 0 && S_ISDIR(info.st_mode);
}

int host_file_exists(const char16_t* path)
{
    char name[3 * host_path_capacity];
    struct stat info;
    return to_native(path, name, (int)sizeof name) == 0 && stat(name, &info) == 0 && S_ISREG(info.st_mode);
}

int host_remove_file(const char16_t* path)
{
    char name[3 * host_path_capacity];
    // unlink works on the name itself: given a link, it removes the link and leaves its target.
    return to_native(path, name, (int)sizeof name) == 0 && unlink(name) == 0 ? 0 : -1;
}

FILE* host_create_new_file(const char16_t* path)
{
    char name[3 * host_path_capacity];
    if (to_native(path, name, (int)sizeof name) != 0) return nullptr;
    // O_EXCL makes the call fail when the name is already taken, even by a dangling link, so an
    // existing file is not opened or emptied. The check and the creation are one step, which a
    // separate host_file_exists could not offer.
    int fd = open(name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) return nullptr;
    FILE* file = fdopen(fd, "wb");
    // Without a stream the caller could not use the new file, so it is closed and removed again
    // instead of being left behind empty.
    if (!file) {
        close(fd);
        unlink(name);
    }
    return file;
}

int host_replace_file(const char16_t* from, const char16_t* to)
{
    char old_name[3 * host_path_capacity], new_name[3 * host_path_capacity];
    if (to_native(from, old_name, (int)sizeof old_name) != 0 || to_native(to, new_name, (int)sizeof new_name) != 0)
        return -1;
    // rename puts the file in place of an existing target in one step, so other programs see
    // either the old or the new one. It fails when the two paths are on different file systems.
    return rename(old_name, new_name) == 0 ? 0 : -1;
}

int host_path_kind(const char16_t* path)
{
    char name[3 * host_path_capacity];
    struct stat info;
    // lstat, unlike the stat in host_is_folder and host_file_exists, looks at the name itself. A
    // link is thus reported as a link, even when its target is missing.
    if (to_native(path, name, (int)sizeof name) != 0 || lstat(name, &info) != 0) return host_path_none;
    if (S_ISLNK(info.st_mode)) return host_path_link;
    if (S_ISREG(info.st_mode)) return host_path_file;
    return S_ISDIR(info.st_mode) ? host_path_folder : host_path_other;
}

int host_same_file(const char16_t* a, const char16_t* b)
{
    char name_a[3 * host_path_capacity], name_b[3 * host_path_capacity];
    struct stat info_a, info_b;
    if (to_native(a, name_a, (int)sizeof name_a) != 0 || to_native(b, name_b, (int)sizeof name_b) != 0) return 0;
    if (stat(name_a, &info_a) != 0 || stat(name_b, &info_b) != 0) return 0;
    // Device and inode together identify a file, so two spellings of a path, a link and its
    // target, or two hard links all compare equal. If either path cannot be looked up the answer
    // is 0.
    return info_a.st_dev == info_b.st_dev && info_a.st_ino == info_b.st_ino;
}

int host_process_id(void) { return (int)getpid(); }

// Counts UTF-8 bytes, not UTF-16 units, since Linux limits the length of a file name in bytes.
int host_name_units(const char16_t* name) { return text16_to_utf8(name, nullptr, 0); }

int host_absolute_path(const char16_t* path, char16_t* out, int capacity)
{
    if (!path || !path[0] || capacity < 1) return -1;
    // An absolute path is copied as it is; neither here nor below are "..", "." or links resolved.
    if (path[0] == u'/') return text16_length(path) < capacity ? (text16_copy(out, capacity, path), 0) : -1;
    char here[PATH_MAX + 1];
    if (!getcwd(here, sizeof here)) return -1;
    int units = utf8_to_text16(here, out, capacity);
    // The sum is folder, separator and path, and must stay below capacity to leave room for the
    // terminator: "/home" with "a.mp3" is 5 + 1 + 5 = 11 and needs a capacity of at least 12.
    if (units < 0 || units + 1 + text16_length(path) >= capacity) return -1;
    if (units > 1) text16_append(out, capacity, u"/");  // the root already ends in one
    text16_append(out, capacity, path);
    return 0;
}

host_private_folder_result host_make_private_folder(char16_t* buffer, int capacity)
{
    const char* temporary = getenv("TMPDIR");
    // A relative TMPDIR would depend on the current folder, so it is ignored like an unset one.
    if (!temporary || temporary[0] != '/') temporary = "/tmp";
    // Checked before the folder is made: a folder whose name cannot be handed on could not
    // be removed again either.
    if (utf8_to_text16(temporary, nullptr, 0) < 0) return host_private_folder_not_unicode;
    char name[PATH_MAX + 1];
    int length = snprintf(name, sizeof name, "%s/velloq_host-XXXXXX", temporary);
    // The length is measured with the X placeholders still in the name. mkdtemp replaces them in
    // place by as many ASCII characters, so the final name fits as well.
    if (length < 0 || length >= (int)sizeof name || utf8_to_text16(name, nullptr, 0) >= capacity)
        return host_private_folder_too_long;
    if (!mkdtemp(name)) return host_private_folder_refused;  // mode 0700
    utf8_to_text16(name, buffer, capacity);
    return host_private_folder_made;
}

int host_remove_folder(const char16_t* path)
{
    char name[3 * host_path_capacity];
    return to_native(path, name, (int)sizeof name) == 0 && rmdir(name) == 0 ? 0 : -1;
}

int host_redirect_user_settings_folder(void*, const char16_t* folder)
{
    // The plug-in asks the environment each time it looks for its settings.
    char name[3 * host_path_capacity];
    // The XDG rules have programs ignore a relative folder, so one is refused here instead of
    // being set without effect.
    if (to_native(folder, name, (int)sizeof name) != 0 || name[0] != '/') return -1;
    return setenv("XDG_CONFIG_HOME", name, 1) == 0 ? 0 : -1;
}

int host_make_folders(const char16_t* path)
{
    char name[3 * host_path_capacity];
    if (to_native(path, name, (int)sizeof name) != 0) return -1;
    // Creates the parents from the top by ending the string at each slash in turn: "/a/b/c" makes
    // "/a", then "/a/b", and the call after the loop makes the whole path. Starting at the second
    // character skips the root's slash.
    for (char* p = name + 1; *p; p++) {
        if (*p != '/') continue;
        *p = 0;
        mkdir(name, 0777);
        *p = '/';
    }
    mkdir(name, 0777);
    struct stat info;
    // The mkdir results are not looked at, since a folder that already exists is no failure. What
    // counts is whether the full path is a folder in the end.
    return stat(name, &info) == 0 && S_ISDIR(info.st_mode) ? 0 : -1;
}

int host_list_folder(const char16_t* path, void (*visit)(void* context, const char16_t* name), void* context)
{
    char name[3 * host_path_capacity];
    if (to_native(path, name, (int)sizeof name) != 0) return -1;
    DIR* folder = opendir(name);
    if (!folder) return -1;
    while (struct dirent* entry = readdir(folder)) {
        // Large enough for the longest join: up to 3 * host_path_capacity - 1 bytes of folder, a
        // slash, 255 bytes of entry name and the terminator.
        char full[3 * host_path_capacity + 256];
        snprintf(full, sizeof full, "%s/%s", name, entry->d_name);
        struct stat info;
        // Leaves out subfolders, "." and ".." among them, so the listing does not descend. Links
        // to regular files pass, because stat follows them.
        if (stat(full, &info) != 0 || !S_ISREG(info.st_mode)) continue;
        char16_t entry_name[1024];
        // A name that is not UTF-8 cannot be handed on without naming some other file.
        int units = utf8_to_text16(entry->d_name, entry_name, 1024);
        if (units < 0 || units >= 1024) continue;
        // entry_name is reused for the next entry, so visit must copy what it wants to keep. Names
        // come in the folder's own order, unsorted.
        visit(context, entry_name);
    }
    closedir(folder);
    return 0;
}

int host_user_settings_folder(char16_t* buffer, int capacity)
{
    return xdg_config_folder(getenv("XDG_CONFIG_HOME"), getenv("HOME"), buffer, capacity) ? text16_length(buffer) : 0;
}

int host_program_folder(char16_t* buffer, int capacity)
{
    char self[PATH_MAX + 1];
    // readlink does not terminate its result; asking for PATH_MAX bytes keeps the last byte of
    // self free for the zero.
    ssize_t n = readlink("/proc/self/exe", self, PATH_MAX);
    if (n <= 0) return 0;
    self[n] = 0;
    char* slash = strrchr(self, '/');
    if (!slash) return 0;
    *slash = 0;
    int units = utf8_to_text16(self, buffer, capacity);
    // A folder name that does not fit is reported as 0, not returned cut.
    if (units <= 0 || units >= capacity) return 0;
    return units;
}

// ---- console -------------------------------------------------------------------------------

int host_stdout_is_terminal(void) { return isatty(STDOUT_FILENO); }
void host_console_prepare(void) {}

// ---- the plug-in library -------------------------------------------------------------------

// ---- the main window -----------------------------------------------------------------------

namespace {

// The headless window must stay the first member: host_window_create hands out its address, and
// host_window_destroy casts that back to the whole record.
struct linux_window {
    headless_host_window window;
    host_window_events events;
    dialog_session* dialogs;
    pthread_t thread;  // the one that made it: sent messages are answered on it alone
};

// There is one record for the process, and host_window_create fills it anew on each call, so only
// one window can be in use at a time.
linux_window main_window;

// Here and in the functions below, os is the headless_dialog_api that on_dialog received, passed
// through drive_dialog unchanged. Each function forwards to the matching entry; texts are copied
// into the caller's buffer.
void op_caption(void* os, void* dialog, char16_t* out, int capacity)
{
    text16_copy(out, capacity, ((const headless_dialog_api*)os)->caption(dialog));
}
int op_control_count(void* os, void* dialog) { return ((const headless_dialog_api*)os)->control_count(dialog); }
void* op_control_at(void* os, void* dialog, int index)
{
    return ((const headless_dialog_api*)os)->control_at(dialog, index);
}
void* op_item(void* os, void* dialog, int id) { return ((const headless_dialog_api*)os)->item(dialog, id); }
void op_class_name(void* os, void* control, char16_t* out, int capacity)
{
    text16_copy(out, capacity, ((const headless_dialog_api*)os)->class_name(control));
}
void op_text(void* os, void* control, char16_t* out, int capacity)
{
    text16_copy(out, capacity, ((const headless_dialog_api*)os)->text(control));
}
uint32_t op_style(void* os, void* control) { return ((const headless_dialog_api*)os)->style(control); }
int op_id(void* os, void* control) { return ((const headless_dialog_api*)os)->id(control); }
void op_rect(void* os, void* control, int* x, int* y, int* w, int* h)
{
    ((const headless_dialog_api*)os)->rect(control, x, y, w, h);
}
int op_is_enabled(void* os, void* control) { return ((const headless_dialog_api*)os)->is_enabled(control); }
intptr_t op_send(void* os, void* window, unsigned message, uintptr_t wparam, intptr_t lparam)
{
    return ((const headless_dialog_api*)os)->send(window, message, wparam, lparam);
}
void op_click(void* os, void* dialog, int id) { ((const headless_dialog_api*)os)->click(dialog, id); }
void op_pick(void* os, void* dialog, int id, int index) { ((const headless_dialog_api*)os)->pick(dialog, id, index); }
void op_close_box(void* os, void* dialog) { ((const headless_dialog_api*)os)->close_box(dialog); }
int op_is_ended(void* os, void* dialog) { return ((const headless_dialog_api*)os)->is_ended(dialog); }

// Filled by position, so the order must follow the fields of dialog_ops. The compiler would not
// notice op_class_name and op_text changing places, as their types are the same.
const dialog_ops headless_ops = {
    op_caption, op_control_count, op_control_at, op_item,  op_class_name, op_text,     op_style,     op_id,
    op_rect,    op_is_enabled,    op_send,       op_click, op_pick,       op_close_box, op_is_ended,
};

void on_post(void* context, unsigned message, uintptr_t wparam, intptr_t lparam)
{
    linux_window* w = (linux_window*)context;
    if (w->events.on_post) w->events.on_post(w->events.context, message, wparam, lparam);
}

void on_dialog(void* context, const headless_dialog_api* api, void* dialog)
{
    linux_window* w = (linux_window*)context;
    // Runs the whole plan before returning, on the thread that called. The cast drops const only
    // to fit the void* parameter; the op functions restore it.
    drive_dialog(w->dialogs, &headless_ops, (void*)api, dialog);
}

int on_message_box(void* context, const char16_t* text, const char16_t* caption, unsigned)
{
    return drive_message_box(((linux_window*)context)->dialogs, text, caption);
}

intptr_t on_send(void*, unsigned message, uintptr_t wparam, intptr_t lparam)
{
    // Stays the reply when sim_player_window_answer does not fill it in, as its return value is
    // not used.
    intptr_t answer = 0;
    sim_player_window_answer(message, wparam, lparam, &answer);
    return answer;
}

int is_own_thread(void* context) { return pthread_equal(pthread_self(), ((linux_window*)context)->thread) != 0; }

}  // namespace

void* host_window_create(const host_window_events* events, dialog_session* dialogs)
{
    main_window.window.magic = headless_host_window_magic;
    main_window.window.on_post = on_post;
    main_window.window.on_dialog = on_dialog;
    main_window.window.on_message_box = on_message_box;
    main_window.window.context = &main_window;
    main_window.window.on_send = on_send;
    main_window.window.is_own_thread = is_own_thread;
    // The calling thread becomes the window's own, which is_own_thread compares against, so the
    // window must be created on the thread that is to answer sent messages.
    main_window.thread = pthread_self();
    // The events are copied, but of the session only the pointer is kept: it must outlive the
    // window, because on_dialog and on_message_box write their report into it.
    main_window.events = *events;
    main_window.dialogs = dialogs;
    return &main_window.window;
}

void host_window_destroy(void* window)
{
    linux_window* w = (linux_window*)window;
    // The record is static, so there is nothing to free; clearing the magic number stops it from
    // being recognised as a host window. A null window is accepted.
    if (w) w->window.magic = 0;
}

void host_window_pump(int wait_ms)
{
    // Posted messages reach the queue straight from the posting thread; nothing to deliver.
    if (wait_ms > 0) host_sleep_ms(wait_ms);
}

// Headless dialogs always come to the window's driver, on the thread that runs them.
int host_dialogs_begin(dialog_session*, int) { return 1; }
// Nothing to undo, as host_dialogs_begin starts nothing here.
void host_dialogs_end(dialog_session*) {}
