// Threads and sleeps on Windows. A platform_thread is the thread's own handle, so waiting and
// closing need no record of ours; the entry's result becomes the thread's exit code.
#include <windows.h>

#include <new>

#include "platform/platform.h"

namespace {

struct thread_start {
    platform_thread_entry entry;
    void* argument;
};

DWORD WINAPI thread_trampoline(LPVOID raw)
{
    thread_start start = *(thread_start*)raw;
    delete (thread_start*)raw;
    return (DWORD)start.entry(start.argument);
}

}  // namespace

platform_thread* platform_thread_start(platform_thread_entry entry, void* argument)
{
    if (!entry) return nullptr;
    thread_start* start = new (std::nothrow) thread_start{entry, argument};
    if (!start) return nullptr;
    HANDLE handle = CreateThread(nullptr, 0, thread_trampoline, start, 0, nullptr);
    if (!handle) {
        delete start;
        return nullptr;
    }
    return (platform_thread*)handle;
}

int platform_thread_wait(platform_thread* thread, int timeout_ms)
{
    if (!thread) return 1;
    DWORD wait = timeout_ms < 0 ? 0 : (DWORD)timeout_ms;
    return WaitForSingleObject((HANDLE)thread, wait) == WAIT_OBJECT_0 ? 1 : 0;
}

void platform_thread_close(platform_thread* thread)
{
    if (thread) CloseHandle((HANDLE)thread);
}

void platform_sleep_ms(int milliseconds)
{
    Sleep(milliseconds < 0 ? 0 : (DWORD)milliseconds);
}
