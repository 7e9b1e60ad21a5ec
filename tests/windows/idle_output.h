// Test support: an output that opens and never has room, so that a playing file stays in the
// decode thread's wait (serving requests) while dialogs are looked at.
#pragma once
#include "base/plugin_record.h"

extern output_module idle_output;
