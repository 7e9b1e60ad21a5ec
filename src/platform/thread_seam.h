// What a test may see and change of the threads the platform runs: how many are still running,
// so that it can tell a stop left none behind, and a limit on every wait for a thread's end, so
// that a stop that gives up on a stuck thread can be seen without its full wait. The plug-in
// itself never sets a limit.
#pragma once

// Threads started by platform_thread_start whose entry has not returned yet.
int platform_threads_running(void);
// From now on every wait for a thread's end gives up after at most limit_ms (0: waits as long
// as the caller asks).
void platform_limit_thread_waits(int limit_ms);

// For the system layers: a thread is counted from just before it is created until its entry
// has returned (it is uncounted when it could not be created).
void thread_seam_starting(void);
void thread_seam_ended(void);
// The wait a caller asked for, shortened to the limit.
int thread_seam_wait_ms(int asked_ms);
