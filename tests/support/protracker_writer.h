// A minimal four-channel ProTracker "M.K." module: a module of another format that libxmp
// loads (and plays), for tests that must meet a module that is not MED. (Random bytes are
// no substitute: libxmp refuses them as no module at all.)
#pragma once
#include <stdint.h>
#include <string>
#include <vector>

// name: up to 20 bytes. patterns: 1 or more, each 64 rows with a square-wave note on track 0
// at row 0; the order list plays them in turn.
std::vector<uint8_t> write_protracker_module(const std::string& name = "pt test", int patterns = 1);
