// Internal to the writers: one writer per family of formats.
#pragma once
#include <stdint.h>
#include <vector>

#include "support/med_writer.h"

std::vector<uint8_t> write_mmd_module(const med_module_design& design);   // MMD0..MMD3
std::vector<uint8_t> write_med2_module(const med_module_design& design);  // MED 1.12
std::vector<uint8_t> write_med3_module(const med_module_design& design);  // MED 2.00
std::vector<uint8_t> write_med4_module(const med_module_design& design);  // MED 2.10
