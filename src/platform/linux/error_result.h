// What a failure of the system (an errno value) means to the plug-in.
#pragma once
#include "platform/platform.h"

platform_result linux_error_result(int error);
