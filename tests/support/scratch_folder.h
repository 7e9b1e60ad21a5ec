// Test support: a fresh temporary folder that is removed with everything in it, and UTF-16
// paths for the plug-in's hooks.
#pragma once
#include <string>

struct scratch_folder {
    std::string path;  // empty when it could not be made
    scratch_folder();
    ~scratch_folder();
    std::string file(const std::string& name) const { return path + "/" + name; }
};

std::u16string to_u16(const std::string& utf8_ascii);
