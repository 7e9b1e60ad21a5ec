// The library's only export.
#include "base/plugin_record.h"
#include "plugin/plugin_entry.h"

#if defined(_WIN32)
#define VQ_EXPORT __declspec(dllexport)
#else
#define VQ_EXPORT __attribute__((visibility("default")))
#endif

// The player gets the address of the_plugin itself, so whatever it fills in lands in that record.
extern "C" VQ_EXPORT plugin_record* VQ_HOOK winampGetInModule2(void)
{
    return &the_plugin;
}
