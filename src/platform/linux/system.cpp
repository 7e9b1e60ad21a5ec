// Kernel services on Linux: POSIX threads and mutexes, UTF-8 file names reached from
// UTF-16 paths, the current directory, the library's own file name.
#include <dlfcn.h>
#include <errno.h>
#include <link.h>
#include <pthread.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <new>

#include "platform/platform.h"

const char16_t platform_path_separator = u'/';

// ---- threads -------------------------------------------------------------------------------

struct platform_thread {
    pthread_t id;
    platform_thread_entry entry;
    void* argument;
    std::atomic<int> finished;
    pthread_mutex_t mutex;
    pthread_cond_t ended;
    std::atomic<int> owners;  // the thread itself and the handle; the last one frees
};

static void release_thread_record(platform_thread* t)
{
    if (t->owners.fetch_sub(1) == 1) {
        pthread_mutex_destroy(&t->mutex);
        pthread_cond_destroy(&t->ended);
        delete t;
    }
}

static void* thread_trampoline(void* raw)
{
    platform_thread* t = (platform_thread*)raw;
    t->entry(t->argument);
    pthread_mutex_lock(&t->mutex);
    t->finished.store(1);
    pthread_cond_broadcast(&t->ended);
    pthread_mutex_unlock(&t->mutex);
    release_thread_record(t);
    return nullptr;
}

platform_thread* platform_thread_start(platform_thread_entry entry, void* argument)
{
    if (!entry) return nullptr;
    platform_thread* t = new (std::nothrow) platform_thread;
    if (!t) return nullptr;
    t->entry = entry;
    t->argument = argument;
    t->finished.store(0);
    t->owners.store(2);
    pthread_mutex_init(&t->mutex, nullptr);
    pthread_cond_init(&t->ended, nullptr);
    if (pthread_create(&t->id, nullptr, thread_trampoline, t) != 0) {
        pthread_mutex_destroy(&t->mutex);
        pthread_cond_destroy(&t->ended);
        delete t;
        return nullptr;
    }
    pthread_detach(t->id);
    return t;
}

int platform_thread_wait(platform_thread* t, int timeout_ms)
{
    if (!t) return 1;
    struct timespec deadline;
    clock_gettime(CLOCK_REALTIME, &deadline);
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
    int done = t->finished.load();
    pthread_mutex_unlock(&t->mutex);
    return done;
}

void platform_thread_close(platform_thread* t)
{
    if (t) release_thread_record(t);
}

void platform_sleep_ms(int milliseconds)
{
    if (milliseconds < 0) milliseconds = 0;
    struct timespec span = {milliseconds / 1000, (long)(milliseconds % 1000) * 1000000L};
    while (nanosleep(&span, &span) != 0 && errno == EINTR) {
    }
}

// ---- mutual exclusion ----------------------------------------------------------------------

static_assert(sizeof(pthread_mutex_t) <= sizeof(platform_lock::opaque), "lock storage");

void platform_lock_init(platform_lock* lock) { pthread_mutex_init((pthread_mutex_t*)lock->opaque, nullptr); }
void platform_lock_delete(platform_lock* lock) { pthread_mutex_destroy((pthread_mutex_t*)lock->opaque); }
void platform_lock_enter(platform_lock* lock) { pthread_mutex_lock((pthread_mutex_t*)lock->opaque); }
void platform_lock_leave(platform_lock* lock) { pthread_mutex_unlock((pthread_mutex_t*)lock->opaque); }

// ---- UTF-16 <-> UTF-8 ----------------------------------------------------------------------

// Converts a zero-terminated UTF-16 text into a malloc'd UTF-8 text; null when the text holds
// an unpaired surrogate or memory runs out.
static char* utf16_to_utf8(const char16_t* text)
{
    size_t units = 0;
    while (text[units]) units++;
    char* out = (char*)malloc(units * 3 + 1);
    if (!out) return nullptr;
    size_t n = 0;
    for (size_t i = 0; i < units; i++) {
        uint32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF) {
            if (i + 1 >= units || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF) {
                free(out);
                return nullptr;
            }
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            i++;
        } else if (c >= 0xDC00 && c <= 0xDFFF) {
            free(out);
            return nullptr;
        }
        if (c < 0x80) {
            out[n++] = (char)c;
        } else if (c < 0x800) {
            out[n++] = (char)(0xC0 | (c >> 6));
            out[n++] = (char)(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out[n++] = (char)(0xE0 | (c >> 12));
            out[n++] = (char)(0x80 | ((c >> 6) & 0x3F));
            out[n++] = (char)(0x80 | (c & 0x3F));
        } else {
            out[n++] = (char)(0xF0 | (c >> 18));
            out[n++] = (char)(0x80 | ((c >> 12) & 0x3F));
            out[n++] = (char)(0x80 | ((c >> 6) & 0x3F));
            out[n++] = (char)(0x80 | (c & 0x3F));
        }
    }
    out[n] = 0;
    return out;
}

// Decodes UTF-8 into UTF-16 the way GetCurrentDirectoryW reports: the length when it fits
// (terminated), else the capacity needed. Invalid bytes become U+FFFD.
static int utf8_to_utf16(const char* text, char16_t* buffer, int capacity)
{
    int needed = 0;
    const unsigned char* p = (const unsigned char*)text;
    char16_t scratch[2];
    while (*p) {
        uint32_t c = 0xFFFD;
        int extra = 0;
        if (*p < 0x80) c = *p, extra = 0;
        else if ((*p & 0xE0) == 0xC0) c = *p & 0x1F, extra = 1;
        else if ((*p & 0xF0) == 0xE0) c = *p & 0x0F, extra = 2;
        else if ((*p & 0xF8) == 0xF0) c = *p & 0x07, extra = 3;
        else extra = -1;
        p++;
        if (extra < 0) {
            c = 0xFFFD;
        } else {
            for (int k = 0; k < extra; k++, p++) {
                if ((*p & 0xC0) != 0x80) { c = 0xFFFD; break; }
                c = (c << 6) | (*p & 0x3F);
            }
        }
        int units = c >= 0x10000 ? 2 : 1;
        if (units == 2) {
            scratch[0] = (char16_t)(0xD800 + ((c - 0x10000) >> 10));
            scratch[1] = (char16_t)(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            scratch[0] = (char16_t)c;
        }
        for (int k = 0; k < units; k++) {
            if (buffer && needed < capacity - 1) buffer[needed] = scratch[k];
            needed++;
        }
    }
    if (needed + 1 > capacity) return needed + 1;
    if (buffer) buffer[needed] = 0;
    return needed;
}

// ---- files and folders ---------------------------------------------------------------------

FILE* platform_open_read(const char16_t* path)
{
    if (!path) return nullptr;
    char* name = utf16_to_utf8(path);
    if (!name) return nullptr;
    FILE* file = fopen(name, "rb");
    free(name);
    return file;
}

int platform_seek_from_start(FILE* file, uint32_t position)
{
    return fseeko(file, (off_t)position, SEEK_SET) == 0 ? 0 : -1;
}

int platform_get_current_directory(char16_t* buffer, int capacity)
{
    char* here = getcwd(nullptr, 0);
    if (!here) return 0;
    int result = utf8_to_utf16(here, buffer, capacity);
    free(here);
    return result;
}

int platform_set_current_directory(const char16_t* path)
{
    if (!path) return -1;
    char* name = utf16_to_utf8(path);
    if (!name) return -1;
    int result = chdir(name) == 0 ? 0 : -1;
    free(name);
    return result;
}

int platform_module_file_name(void* instance, char16_t* buffer, int capacity)
{
    // The instance handle on Linux is what dlopen returned for the plug-in.
    if (!instance || !buffer || capacity < 1) return 0;
    struct link_map* map = nullptr;
    if (dlinfo(instance, RTLD_DI_LINKMAP, &map) != 0 || !map || !map->l_name || !map->l_name[0]) return 0;
    int n = utf8_to_utf16(map->l_name, buffer, capacity);
    if (n >= capacity) {  // cut, as GetModuleFileNameW does
        buffer[capacity - 1] = 0;
        return capacity - 1;
    }
    return n;
}
