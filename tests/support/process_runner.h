// Test support: runs a program to its end, as a user runs it from a shell, and keeps what it
// printed.
#pragma once
#include <string>
#include <vector>

struct process_result {
    int exit_code = -1;  // -1 when the program could not be started or did not end normally
    std::string out;     // standard output
    std::string err;     // standard error
};

// arguments[0] is the program file. The program runs in folder (its current directory), with
// its output going to files there first.
process_result run_process(const std::vector<std::string>& arguments, const std::string& folder);
