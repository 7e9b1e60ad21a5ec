// Threads and sleeps on Windows. A platform_thread is the thread's own handle, so waiting and
// closing need no record of ours; the entry's result becomes the thread's exit code.
#include <windows.h>

#include <new>

#include "platform/platform.h"
#include "platform/thread_seam.h"

namespace {

struct thread_start {
    platform_thread_entry entry;
    void* argument;
};

DWORD WINAPI thread_trampoline(LPVOID raw)
{
    thread_start start = *(thread_start*)raw;
    delete (thread_start*)raw;
    DWORD result = (DWORD)start.entry(start.argument);
    thread_seam_ended();
    return result;
}

}  // namespace

platform_result platform_thread_start(platform_thread_entry entry, void* argument, platform_thread** thread)
{
    *thread = nullptr;
    if (!entry) return platform_refused;
    thread_start* start = new (std::nothrow) thread_start{entry, argument};
    if (!start) return platform_failed;
    thread_seam_starting();
    HANDLE handle = CreateThread(nullptr, 0, thread_trampoline, start, 0, nullptr);
    if (!handle) {
        thread_seam_ended();
        delete start;
        return platform_failed;
    }
    *thread = (platform_thread*)handle;
    return platform_ok;
}

bool platform_thread_ended(platform_thread* thread, int timeout_ms)
{
    if (!thread) return true;
    DWORD wait = (DWORD)thread_seam_wait_ms(timeout_ms);
    return WaitForSingleObject((HANDLE)thread, wait) == WAIT_OBJECT_0;
}

void platform_thread_close(platform_thread* thread)
{
    if (thread) CloseHandle((HANDLE)thread);
}

void platform_sleep_ms(int milliseconds)
{
    Sleep(milliseconds < 0 ? 0 : (DWORD)milliseconds);
}
