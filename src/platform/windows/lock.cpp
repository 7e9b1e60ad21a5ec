// The one kind of lock the plug-in uses: a critical section kept inside platform_lock.
#include <windows.h>

#include "platform/platform.h"

static_assert(sizeof(CRITICAL_SECTION) <= sizeof(platform_lock::opaque), "lock storage");
static_assert(alignof(CRITICAL_SECTION) <= alignof(platform_lock), "lock alignment");

static CRITICAL_SECTION* section_of(platform_lock* lock) { return (CRITICAL_SECTION*)lock->opaque; }

void platform_lock_init(platform_lock* lock) { InitializeCriticalSection(section_of(lock)); }
void platform_lock_delete(platform_lock* lock) { DeleteCriticalSection(section_of(lock)); }
void platform_lock_enter(platform_lock* lock) { EnterCriticalSection(section_of(lock)); }
void platform_lock_leave(platform_lock* lock) { LeaveCriticalSection(section_of(lock)); }
