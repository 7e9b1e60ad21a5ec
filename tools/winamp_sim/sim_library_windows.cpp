// The plug-in library on Windows: LoadLibraryW, as the player loads it.
#include <windows.h>

#include <stdio.h>

#include "sim_player.h"

// Gives the player's loading code a plug-in as an opaque handle, to be passed to the other two
// functions here, or null with the system's error number and message in error.
void* sim_library_open(const char16_t* path, char* error, int error_capacity)
{
    HMODULE library = LoadLibraryW((const wchar_t*)path);
    if (!library) {
        DWORD code = GetLastError();
        char text[256] = {0};
        FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, text,
                       sizeof text - 1, nullptr);
        // System messages end in a line break, which would split the one-line reason.
        for (char* p = text; *p; p++)
            if (*p == '\r' || *p == '\n') *p = ' ';
        snprintf(error, (size_t)error_capacity, "error %lu %s", (unsigned long)code, text);
    }
    return library;
}

void* sim_library_symbol(void* library, const char* name) { return (void*)GetProcAddress((HMODULE)library, name); }
void sim_library_close(void* library) { FreeLibrary((HMODULE)library); }
