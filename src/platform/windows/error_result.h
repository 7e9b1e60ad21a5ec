// What a failure of the system (a GetLastError value) means to the plug-in.
#pragma once
#include <windows.h>

#include "platform/platform.h"

platform_result windows_error_result(DWORD error);
