/*
 * Holds an atomic thread count and an atomic wait limit, which callers on different threads share
 * without a lock.
 */
#include "platform/thread_seam.h"

#include <atomic>

static std::atomic<int> threads_running{0};
static std::atomic<int> wait_limit_ms{0};

int platform_threads_running(void)
{
    return threads_running.load();
}

void platform_limit_thread_waits(int limit_ms)
{
    wait_limit_ms.store(limit_ms > 0 ? limit_ms : 0);
}

void thread_seam_starting(void)
{
    threads_running.fetch_add(1);
}

void thread_seam_ended(void)
{
    threads_running.fetch_sub(1);
}

int thread_seam_wait_ms(int asked_ms)
{
    if (asked_ms < 0) asked_ms = 0;
    int limit = wait_limit_ms.load();
    // With limit 200, asked 5000 gives 200 and asked 100 stays 100; limit 0 shortens nothing.
    return limit > 0 && limit < asked_ms ? limit : asked_ms;
}
