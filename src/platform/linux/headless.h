// Windows on Linux are records of our own. A program that hosts the plug-in (the host
// program, the tests) makes its main window one of these, so that messages the plug-in
// posts reach it.
#pragma once
#include <stdint.h>

enum : uint32_t { headless_host_window_magic = 0x4E575156u };  // "VQWN"

struct headless_host_window {
    uint32_t magic;  // headless_host_window_magic
    // Called on the posting thread; the host queues the message for its own loop.
    void (*on_post)(void* context, unsigned message, uintptr_t wparam, intptr_t lparam);
    void* context;
};
