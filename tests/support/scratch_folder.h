// Test support: a fresh temporary folder (test_folder.h) that goes away with its owner, and
// UTF-16 paths for the plug-in's hooks from the narrow paths the tests keep.
#pragma once
#include <string>

struct scratch_folder {
    std::string path;  // empty when it could not be made
    scratch_folder();
    ~scratch_folder();
    scratch_folder(const scratch_folder&) = delete;
    scratch_folder& operator=(const scratch_folder&) = delete;
    std::string file(const std::string& name) const { return path + "/" + name; }
};

std::u16string to_u16(const std::string& path);
