#include "message_queue.h"

void message_queue_init(message_queue* queue)
{
    host_lock_init(&queue->lock);
    queue->first = 0;
    queue->count = 0;
    queue->dropped.store(0);
}

void message_queue_post(message_queue* queue, unsigned message, uintptr_t wparam, intptr_t lparam)
{
    host_lock_enter(&queue->lock);
    if (queue->count < message_queue_capacity) {
        posted_message* slot = &queue->entries[(queue->first + queue->count) % message_queue_capacity];
        slot->message = message;
        slot->wparam = wparam;
        slot->lparam = lparam;
        queue->count++;
    } else {
        queue->dropped.fetch_add(1);
    }
    host_lock_leave(&queue->lock);
}

int message_queue_take(message_queue* queue, posted_message* out)
{
    host_lock_enter(&queue->lock);
    int found = queue->count > 0;
    if (found) {
        *out = queue->entries[queue->first];
        queue->first = (queue->first + 1) % message_queue_capacity;
        queue->count--;
    }
    host_lock_leave(&queue->lock);
    return found;
}
