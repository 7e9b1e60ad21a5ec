/*
 * Runs the call on a worker thread and waits on a condition variable for its done flag, then joins
 * the worker or, after a timeout, detaches it.
 */
#include "support/bounded_call.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

bool ends_within(std::function<void()> call, int timeout_ms)
{
    struct shared_state {
        std::mutex mutex;
        std::condition_variable ended;
        bool done = false;
    };
    // Both threads own this through the shared_ptr, so a detached worker can still lock it and set
    // done after this function has returned.
    auto state = std::make_shared<shared_state>();
    std::thread worker([state, call] {
        call();
        std::lock_guard<std::mutex> hold(state->mutex);
        state->done = true;
        state->ended.notify_all();
    });
    std::unique_lock<std::mutex> hold(state->mutex);
    bool done = state->ended.wait_for(hold, std::chrono::milliseconds(timeout_ms), [&] { return state->done; });
    hold.unlock();
    if (done) worker.join();
    else worker.detach();
    return done;
}
