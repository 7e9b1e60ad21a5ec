// The Linux build's windows are headless records: a post is a call of their on_post.
#include "support/post_window.h"

#include <atomic>

#include "platform/linux/headless.h"

static std::atomic<posted_message_callback> current_callback{nullptr};

static void forward(void*, unsigned message, uintptr_t wparam, intptr_t lparam)
{
    posted_message_callback callback = current_callback.load();
    if (callback) callback(message, wparam, lparam);
}

static headless_host_window window = {headless_host_window_magic, forward, nullptr, nullptr, nullptr};

void* test_post_window(posted_message_callback callback)
{
    current_callback.store(callback);
    return &window;
}
