// The files named on the command line, folders opened up into their files (sorted by name).
#pragma once
#include <string>
#include <vector>

// 0 on success; -1 when a folder cannot be read (reason printed). A name that is no folder
// is kept as it is, also when there is no such file: the plug-in answers for it.
int expand_file_operands(const char16_t* const* operands, int count, std::vector<std::u16string>* files);
