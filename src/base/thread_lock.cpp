/*
 * Builds the system's own lock in place inside the record's opaque bytes. A lock must be
 * initialised before it is entered, left once for each entry, and deleted only when no thread
 * holds it. It must stay at one address from init to delete, since neither system allows a live
 * lock to be copied or moved.
 */
#include "base/thread_lock.h"

#ifdef _WIN32
#include <windows.h>

static_assert(sizeof(CRITICAL_SECTION) <= sizeof(thread_lock::opaque), "lock storage");
static_assert(alignof(CRITICAL_SECTION) <= alignof(thread_lock), "lock alignment");

static CRITICAL_SECTION* section_of(thread_lock* lock) { return (CRITICAL_SECTION*)lock->opaque; }

void thread_lock_init(thread_lock* lock) { InitializeCriticalSection(section_of(lock)); }
void thread_lock_delete(thread_lock* lock) { DeleteCriticalSection(section_of(lock)); }
void thread_lock_enter(thread_lock* lock) { EnterCriticalSection(section_of(lock)); }
void thread_lock_leave(thread_lock* lock) { LeaveCriticalSection(section_of(lock)); }
#else
#include <pthread.h>

static_assert(sizeof(pthread_mutex_t) <= sizeof(thread_lock::opaque), "lock storage");
static_assert(alignof(pthread_mutex_t) <= alignof(thread_lock), "lock alignment");

static pthread_mutex_t* mutex_of(thread_lock* lock) { return (pthread_mutex_t*)lock->opaque; }

void thread_lock_init(thread_lock* lock)
{
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    // A default mutex need not allow re-entry: without this type, a thread that enters again could
    // block itself.
    pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(mutex_of(lock), &attributes);
    pthread_mutexattr_destroy(&attributes);
}
void thread_lock_delete(thread_lock* lock) { pthread_mutex_destroy(mutex_of(lock)); }
void thread_lock_enter(thread_lock* lock) { pthread_mutex_lock(mutex_of(lock)); }
void thread_lock_leave(thread_lock* lock) { pthread_mutex_unlock(mutex_of(lock)); }
#endif
