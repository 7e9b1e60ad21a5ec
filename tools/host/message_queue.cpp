/*
 * Hands messages from posting threads to a taker, oldest first, through a fixed ring guarded by
 * one lock, which message_queue_init must set up before the first post or take.
 */
#include "message_queue.h"

void message_queue_init(message_queue* queue)
{
    thread_lock_init(&queue->lock);
    queue->first.store(0);
    queue->count.store(0);
    queue->dropped.store(0);
}

void message_queue_post(message_queue* queue, unsigned message, uintptr_t wparam, intptr_t lparam)
{
    thread_lock_enter(&queue->lock);
    int count = queue->count.load();
    if (count < message_queue_capacity) {
        // The free slot lies count places after first, wrapped round: with a capacity of 8, first
        // 6 and count 3, index 9 becomes 1.
        posted_message* slot = &queue->entries[(queue->first.load() + count) % message_queue_capacity];
        slot->message = message;
        slot->wparam = wparam;
        slot->lparam = lparam;
        queue->count.store(count + 1);
    } else {
        // A full ring keeps its older messages and counts the new one as dropped, so posting does
        // not wait for room.
        queue->dropped.fetch_add(1);
    }
    thread_lock_leave(&queue->lock);
}

int message_queue_take(message_queue* queue, posted_message* out)
{
    thread_lock_enter(&queue->lock);
    int found = queue->count.load() > 0;
    if (found) {
        int first = queue->first.load();
        *out = queue->entries[first];
        queue->first.store((first + 1) % message_queue_capacity);
        queue->count.store(queue->count.load() - 1);
    }
    thread_lock_leave(&queue->lock);
    return found;
}
