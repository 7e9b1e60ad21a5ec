// A main window for tests, on every system: each message the plug-in posts to it reaches the
// callback at once, on the posting thread, as if the host had logged it when it was queued.
#pragma once
#include <stdint.h>

typedef void (*posted_message_callback)(unsigned message, uintptr_t wparam, intptr_t lparam);

// The window to put into the plug-in record: one per process; posts go to the callback given
// last. The first call makes the window, on the calling thread.
void* test_post_window(posted_message_callback callback);
