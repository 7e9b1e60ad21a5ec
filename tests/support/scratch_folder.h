// Test support: a fresh temporary folder that goes away with everything in it when the test's
// fixture does.
#pragma once
#include <string>

#include "support/plugin_driver.h"  // to_u16 for the paths handed to the hooks

struct scratch_folder {
    std::string path;  // empty when it could not be made
    scratch_folder();
    ~scratch_folder();
    std::string file(const std::string& name) const { return path + "/" + name; }
};
