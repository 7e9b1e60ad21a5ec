// Fuzz support: modules of every format from the project's writer, with what the real corpus
// lacks: echo, hard panning, mix tags, several songs, comments.
#pragma once
#include <stdint.h>

#include <vector>

std::vector<std::vector<uint8_t>> writer_seed_modules(void);
