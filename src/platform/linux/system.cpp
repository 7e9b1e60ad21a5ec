// Kernel services on Linux: POSIX threads, UTF-8 file names reached from
// UTF-16 paths, entering a folder and returning from it, the library's own file name.
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <link.h>
#include <pthread.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <new>

#include "base/text16.h"
#include "platform/linux/error_result.h"
#include "platform/platform.h"
#include "platform/thread_seam.h"

const char16_t platform_path_separator = u'/';

bool platform_is_path_separator(char16_t unit) { return unit == u'/'; }

// ---- threads -------------------------------------------------------------------------------

struct platform_thread {
    pthread_t id;
    platform_thread_entry entry;
    void* argument;
    std::atomic<int> finished;
    pthread_mutex_t mutex;
    pthread_cond_t ended;
    std::atomic<int> holders;  // the thread itself and the handle; the last one frees
};

static void release_thread_record(platform_thread* t)
{
    if (t->holders.fetch_sub(1) == 1) {
        pthread_mutex_destroy(&t->mutex);
        pthread_cond_destroy(&t->ended);
        delete t;
    }
}

static void* thread_trampoline(void* raw)
{
    platform_thread* t = (platform_thread*)raw;
    t->entry(t->argument);
    thread_seam_ended();
    pthread_mutex_lock(&t->mutex);
    t->finished.store(1);
    pthread_cond_broadcast(&t->ended);
    pthread_mutex_unlock(&t->mutex);
    release_thread_record(t);
    return nullptr;
}

platform_result platform_thread_start(platform_thread_entry entry, void* argument, platform_thread** thread)
{
    *thread = nullptr;
    if (!entry) return platform_refused;
    platform_thread* t = new (std::nothrow) platform_thread;
    if (!t) return platform_failed;
    t->entry = entry;
    t->argument = argument;
    t->finished.store(0);
    t->holders.store(2);
    pthread_mutex_init(&t->mutex, nullptr);
    // The stop's bounded wait counts on a clock that no one can set.
    pthread_condattr_t attributes;
    pthread_condattr_init(&attributes);
    pthread_condattr_setclock(&attributes, CLOCK_MONOTONIC);
    pthread_cond_init(&t->ended, &attributes);
    pthread_condattr_destroy(&attributes);
    thread_seam_starting();
    if (pthread_create(&t->id, nullptr, thread_trampoline, t) != 0) {
        thread_seam_ended();
        pthread_mutex_destroy(&t->mutex);
        pthread_cond_destroy(&t->ended);
        delete t;
        return platform_failed;
    }
    *thread = t;
    return platform_ok;
}

bool platform_thread_ended(platform_thread* t, int timeout_ms)
{
    if (!t) return true;
    timeout_ms = thread_seam_wait_ms(timeout_ms);
    struct timespec deadline;
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    deadline.tv_sec += timeout_ms / 1000;
    deadline.tv_nsec += (long)(timeout_ms % 1000) * 1000000L;
    if (deadline.tv_nsec >= 1000000000L) {
        deadline.tv_sec++;
        deadline.tv_nsec -= 1000000000L;
    }
    pthread_mutex_lock(&t->mutex);
    while (!t->finished.load()) {
        if (pthread_cond_timedwait(&t->ended, &t->mutex, &deadline) == ETIMEDOUT) break;
    }
    bool done = t->finished.load() != 0;
    pthread_mutex_unlock(&t->mutex);
    return done;
}

void platform_thread_close(platform_thread* t)
{
    if (!t) return;
    // A thread that has signalled its end is still running its last instructions, which lie
    // in this library: joining it lets the host unload the library safely afterwards. One
    // that has not ended goes on detached.
    if (t->finished.load()) pthread_join(t->id, nullptr);
    else pthread_detach(t->id);
    release_thread_record(t);
}

void platform_sleep_ms(int milliseconds)
{
    if (milliseconds < 0) milliseconds = 0;
    struct timespec span = {milliseconds / 1000, (long)(milliseconds % 1000) * 1000000L};
    while (clock_nanosleep(CLOCK_MONOTONIC, 0, &span, &span) == EINTR) {
    }
}

// ---- files and folders ---------------------------------------------------------------------

// Only regular files: opening a FIFO waits for a writer and reading a device may never end.
// The name is looked at before it is opened, so a device is never opened at all; the open
// itself does not wait, and what was opened is checked again in case the name changed between.
platform_result platform_open_read(const char16_t* path, FILE** file)
{
    if (!file) return platform_refused;
    *file = nullptr;
    if (!path) return platform_refused;
    char* name = text16_to_utf8_copy(path);
    if (!name) return platform_refused;  // not valid UTF-16
    struct stat named;
    int fd = -1;
    platform_result result = platform_refused;
    if (stat(name, &named) != 0) result = linux_error_result(errno);
    else if (S_ISREG(named.st_mode) && (fd = open(name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)) < 0)
        result = linux_error_result(errno);
    free(name);
    if (fd < 0) return result;
    struct stat opened;
    if (fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode) || fcntl(fd, F_SETFL, O_RDONLY) != 0) {
        close(fd);
        return platform_refused;
    }
    *file = fdopen(fd, "rb");
    if (*file) return platform_ok;
    close(fd);
    return platform_failed;
}

platform_result platform_file_size(FILE* file, int64_t* size)
{
    struct stat facts;
    if (!file || !size) return platform_refused;
    if (fstat(fileno(file), &facts) != 0) return linux_error_result(errno);
    *size = (int64_t)facts.st_size;
    return platform_ok;
}

platform_result platform_seek_from_start(FILE* file, uint32_t position)
{
    if (!file) return platform_refused;
    return fseeko(file, (off_t)position, SEEK_SET) == 0 ? platform_ok : linux_error_result(errno);
}

// The way back is a handle of the folder, never its name: a name may not survive the trip
// through UTF-16 and may lead elsewhere by the time the process returns.
platform_result platform_enter_folder(const char16_t* folder, platform_folder_mark* back)
{
    if (!back) return platform_refused;
    back->handle = -1;
    back->path[0] = 0;
    if (!folder) return platform_refused;
    char* name = text16_to_utf8_copy(folder);
    if (!name) return platform_refused;
    int here = open(".", O_PATH | O_DIRECTORY | O_CLOEXEC);
    platform_result result = here >= 0 && chdir(name) == 0 ? platform_ok : linux_error_result(errno);
    free(name);
    if (result != platform_ok) {
        if (here >= 0) close(here);
        return result;
    }
    back->handle = here;
    return platform_ok;
}

platform_result platform_return_to_folder(platform_folder_mark* back)
{
    if (!back || back->handle < 0) return platform_refused;
    int returned = fchdir((int)back->handle) == 0;
    close((int)back->handle);
    back->handle = -1;
    // Still in the folder it entered, whatever the reason.
    return returned ? platform_ok : platform_failed;
}

platform_result platform_module_file_name(void* instance, char16_t* buffer, int capacity, int* length)
{
    // The instance handle on Linux is what dlopen returned for the plug-in.
    if (!instance || !buffer || capacity < 1 || !length) return platform_refused;
    buffer[0] = 0;
    *length = 0;
    struct link_map* map = nullptr;
    if (dlinfo(instance, RTLD_DI_LINKMAP, &map) != 0 || !map || !map->l_name || !map->l_name[0])
        return platform_refused;
    // The name is kept as dlopen was given it: a relative one is named from the current folder.
    const char* name = map->l_name;
    char* full = nullptr;
    if (name[0] != '/') {
        char* here = getcwd(nullptr, 0);
        if (!here) return linux_error_result(errno);  // the current folder is gone: the library's is not known
        while (name[0] == '.' && name[1] == '/') name += 2;
        size_t size = strlen(here) + 1 + strlen(name) + 1;
        full = (char*)malloc(size);
        if (full) {
            memcpy(full, here, strlen(here));
            size_t at = strlen(here);
            if (at == 0 || full[at - 1] != '/') full[at++] = '/';
            memcpy(full + at, name, strlen(name) + 1);
        }
        free(here);
        if (!full) return platform_failed;
        name = full;
    }
    // A name that is not valid UTF-8 has no UTF-16 form that leads back to the file.
    int n = utf8_to_text16(name, buffer, capacity);
    free(full);
    if (n < 0) return platform_refused;
    *length = n >= capacity ? capacity - 1 : n;  // cut, as GetModuleFileNameW does
    return platform_ok;
}
