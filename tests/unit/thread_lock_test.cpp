// The lock keeps threads out of each other's updates.
#include <gtest/gtest.h>

#include <thread>

#include "base/thread_lock.h"

namespace {

struct counter_work {
    thread_lock* lock;
    int* plain_counter;  // guarded by the lock only
};

void count_under_lock(counter_work* work)
{
    for (int i = 0; i < 20000; i++) {
        thread_lock_enter(work->lock);
        int seen = *work->plain_counter;
        if ((i & 1023) == 0) std::this_thread::yield();  // invite the other thread in mid-update
        *work->plain_counter = seen + 1;
        thread_lock_leave(work->lock);
    }
}

TEST(ThreadLock, KeepsTwoThreadsOutOfEachOther)
{
    thread_lock lock;
    thread_lock_init(&lock);
    int counter = 0;
    counter_work work = {&lock, &counter};
    std::thread a(count_under_lock, &work);
    std::thread b(count_under_lock, &work);
    a.join();
    b.join();
    EXPECT_EQ(counter, 40000);
    thread_lock_delete(&lock);
}

}  // namespace
