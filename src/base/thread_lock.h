// The one kind of lock the plug-in and the host program use: a critical section on Windows,
// a mutex elsewhere, kept inside a plain record so that no system header spreads from here.
#pragma once

struct thread_lock {
    alignas(16) unsigned char opaque[64];
};
void thread_lock_init(thread_lock* lock);
void thread_lock_delete(thread_lock* lock);
void thread_lock_enter(thread_lock* lock);
void thread_lock_leave(thread_lock* lock);
