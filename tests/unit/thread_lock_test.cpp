// The lock keeps threads out of each other's updates.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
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

// A host call made under the lock may call back into the plug-in on the same thread.
TEST(ThreadLock, TheHolderMayEnterAgain)
{
    thread_lock lock;
    thread_lock_init(&lock);
    thread_lock_enter(&lock);
    thread_lock_enter(&lock);
    thread_lock_leave(&lock);
    std::atomic<bool> other_entered{false};
    std::thread other([&] {
        thread_lock_enter(&lock);
        other_entered = true;
        thread_lock_leave(&lock);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(other_entered) << "still held once";
    thread_lock_leave(&lock);
    other.join();
    EXPECT_TRUE(other_entered);
    thread_lock_delete(&lock);
}

}  // namespace
