// The host on Linux: the plug-in is a shared object (the simulated player opens it), its main window is a
// headless window record, and its dialogs are handed to the host to be driven.
#include <dirent.h>
#include <errno.h>
#include <limits.h>
#include <pthread.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include "host_os.h"
#include "platform/linux/headless.h"
#include "text16.h"

const char16_t host_path_separator = u'/';
const char16_t host_plugin_file_name[] = u"in_velloq.so";

int main(int argc, char** argv)
{
    enum { max_arguments = 256 };
    static char16_t storage[max_arguments][host_path_capacity];
    static const char16_t* arguments[max_arguments];
    if (argc > max_arguments) {
        fprintf(stderr, "velloq_host: too many arguments (at most %d)\n", max_arguments - 1);
        return 2;
    }
    for (int i = 0; i < argc; i++) {
        utf8_to_text16(argv[i], storage[i], host_path_capacity);
        arguments[i] = storage[i];
    }
    return host_run(argc, arguments);
}

// ---- time, locks ---------------------------------------------------------------------------

int64_t host_now_ms(void)
{
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (int64_t)now.tv_sec * 1000 + now.tv_nsec / 1000000;
}

void host_sleep_ms(int milliseconds)
{
    struct timespec span = {milliseconds / 1000, (long)(milliseconds % 1000) * 1000000L};
    while (nanosleep(&span, &span) != 0 && errno == EINTR) {
    }
}

static_assert(sizeof(pthread_mutex_t) <= sizeof(host_lock::opaque), "lock storage");
void host_lock_init(host_lock* lock) { pthread_mutex_init((pthread_mutex_t*)lock->opaque, nullptr); }
void host_lock_enter(host_lock* lock) { pthread_mutex_lock((pthread_mutex_t*)lock->opaque); }
void host_lock_leave(host_lock* lock) { pthread_mutex_unlock((pthread_mutex_t*)lock->opaque); }

static std::atomic<int>* interrupt_flag;

static void on_interrupt(int)
{
    if (interrupt_flag) interrupt_flag->store(1);
}

void host_catch_interrupt(std::atomic<int>* flag)
{
    interrupt_flag = flag;
    struct sigaction action;
    memset(&action, 0, sizeof action);
    action.sa_handler = on_interrupt;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

// ---- files and folders ---------------------------------------------------------------------

static int to_native(const char16_t* path, char* out, int capacity)
{
    text16_to_utf8(path, out, capacity);
    return out[0] ? 0 : -1;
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
    return to_native(path, name, (int)sizeof name) == 0 && unlink(name) == 0 ? 0 : -1;
}

int host_make_folders(const char16_t* path)
{
    char name[3 * host_path_capacity];
    if (to_native(path, name, (int)sizeof name) != 0) return -1;
    for (char* p = name + 1; *p; p++) {
        if (*p != '/') continue;
        *p = 0;
        mkdir(name, 0777);
        *p = '/';
    }
    mkdir(name, 0777);
    struct stat info;
    return stat(name, &info) == 0 && S_ISDIR(info.st_mode) ? 0 : -1;
}

int host_list_folder(const char16_t* path, void (*visit)(void* context, const char16_t* name), void* context)
{
    char name[3 * host_path_capacity];
    if (to_native(path, name, (int)sizeof name) != 0) return -1;
    DIR* folder = opendir(name);
    if (!folder) return -1;
    while (struct dirent* entry = readdir(folder)) {
        char full[3 * host_path_capacity + 256];
        snprintf(full, sizeof full, "%s/%s", name, entry->d_name);
        struct stat info;
        if (stat(full, &info) != 0 || !S_ISREG(info.st_mode)) continue;
        char16_t entry_name[1024];
        utf8_to_text16(entry->d_name, entry_name, 1024);
        visit(context, entry_name);
    }
    closedir(folder);
    return 0;
}

int host_user_settings_folder(char16_t* buffer, int capacity)
{
    // As XDG says: XDG_CONFIG_HOME when it is an absolute path, else ~/.config.
    const char* config = getenv("XDG_CONFIG_HOME");
    char joined[PATH_MAX + 1];
    if (!config || config[0] != '/') {
        const char* home = getenv("HOME");
        if (!home || home[0] != '/') return 0;
        if (snprintf(joined, sizeof joined, "%s/.config", home) >= (int)sizeof joined) return 0;
        config = joined;
    }
    utf8_to_text16(config, buffer, capacity);
    return text16_length(buffer);
}

int host_program_folder(char16_t* buffer, int capacity)
{
    char self[PATH_MAX + 1];
    ssize_t n = readlink("/proc/self/exe", self, PATH_MAX);
    if (n <= 0) return 0;
    self[n] = 0;
    char* slash = strrchr(self, '/');
    if (!slash) return 0;
    *slash = 0;
    utf8_to_text16(self, buffer, capacity);
    return text16_length(buffer);
}

// ---- console -------------------------------------------------------------------------------

int host_stdout_is_terminal(void) { return isatty(STDOUT_FILENO); }
void host_console_prepare(void) {}

// ---- the plug-in library -------------------------------------------------------------------

// ---- the main window -----------------------------------------------------------------------

namespace {

struct linux_window {
    headless_host_window window;
    host_window_events events;
    dialog_session* dialogs;
};

linux_window main_window;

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
    drive_dialog(w->dialogs, &headless_ops, (void*)api, dialog);
}

int on_message_box(void* context, const char16_t* text, const char16_t* caption, unsigned)
{
    return drive_message_box(((linux_window*)context)->dialogs, text, caption);
}

}  // namespace

void* host_window_create(const host_window_events* events, dialog_session* dialogs)
{
    main_window.window.magic = headless_host_window_magic;
    main_window.window.on_post = on_post;
    main_window.window.on_dialog = on_dialog;
    main_window.window.on_message_box = on_message_box;
    main_window.window.context = &main_window;
    main_window.events = *events;
    main_window.dialogs = dialogs;
    return &main_window.window;
}

void host_window_destroy(void* window)
{
    linux_window* w = (linux_window*)window;
    if (w) w->window.magic = 0;
}

void host_window_pump(int wait_ms)
{
    // Posted messages reach the queue straight from the posting thread; nothing to deliver.
    if (wait_ms > 0) host_sleep_ms(wait_ms);
}

// Headless dialogs always come to the window's driver, on the thread that runs them.
int host_dialogs_begin(dialog_session*, int) { return 1; }
void host_dialogs_end(dialog_session*) {}
