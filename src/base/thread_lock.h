// The one kind of lock the plug-in and the host program use: a critical section on Windows,
// a mutex elsewhere, kept inside a plain record so that no system header spreads from here.
// Both may be entered again by the thread that holds them, as a critical section can: a host
// call made under a lock may call back into the plug-in on the same thread.
#pragma once

struct thread_lock {
    alignas(16) unsigned char opaque[64];
};
void thread_lock_init(thread_lock* lock);
void thread_lock_delete(thread_lock* lock);
void thread_lock_enter(thread_lock* lock);
void thread_lock_leave(thread_lock* lock);
