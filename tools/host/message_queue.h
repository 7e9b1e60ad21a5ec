// Messages the plug-in posts to the host's main window, from any thread, kept in order until
// the host's loop takes them.
#pragma once
#include <stdint.h>

#include <atomic>

#include "base/thread_lock.h"
#include "host_os.h"

enum { message_queue_capacity = 4096 };

struct posted_message {
    unsigned message;
    uintptr_t wparam;
    intptr_t lparam;
};

struct message_queue {
    thread_lock lock;
    posted_message entries[message_queue_capacity];
    std::atomic<int> first;  // changed under lock, with the entries
    std::atomic<int> count;
    std::atomic<int> dropped;
};

void message_queue_init(message_queue* queue);
// Called on the posting thread; a full queue drops the message and counts it.
void message_queue_post(message_queue* queue, unsigned message, uintptr_t wparam, intptr_t lparam);
// 1 and the oldest message, or 0 when the queue is empty.
int message_queue_take(message_queue* queue, posted_message* out);
