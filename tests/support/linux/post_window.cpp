// The Linux build's windows are headless records: a post is a call of their on_post, and a
// message sent on the window's own thread is answered by the simulated player's main window.
#include "support/post_window.h"

#include <atomic>
#include <thread>

#include "platform/linux/headless.h"
#include "sim_player.h"

static std::atomic<posted_message_callback> current_callback{nullptr};
static std::thread::id window_thread;

static void forward(void*, unsigned message, uintptr_t wparam, intptr_t lparam)
{
    posted_message_callback callback = current_callback.load();
    if (callback) callback(message, wparam, lparam);
}

static intptr_t answer(void*, unsigned message, uintptr_t wparam, intptr_t lparam)
{
    intptr_t result = 0;
    sim_player_window_answer(message, wparam, lparam, &result);
    return result;
}

static int is_own_thread(void*) { return std::this_thread::get_id() == window_thread; }

static headless_host_window window = {headless_host_window_magic, forward, nullptr, nullptr, nullptr, answer,
                                      is_own_thread};

void* test_post_window(posted_message_callback callback)
{
    static const bool made = [] {
        window_thread = std::this_thread::get_id();
        return true;
    }();
    (void)made;
    current_callback.store(callback);
    return &window;
}
