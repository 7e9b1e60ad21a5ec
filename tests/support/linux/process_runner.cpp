/*
 * Runs a program with fork and execv, its output sent to two files in the folder, then waits,
 * reads the files and deletes them. The file names are fixed, so runs that overlap need different
 * folders.
 */
#include "support/process_runner.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

static std::string read_all(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

process_result run_process(const std::vector<std::string>& arguments, const std::string& folder)
{
    process_result result;
    if (arguments.empty()) return result;
    std::string out_file = folder + "/.process-out", err_file = folder + "/.process-err";
    std::vector<char*> argv;
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t child = fork();
    if (child < 0) return result;
    if (child == 0) {
        int out = open(out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err = open(err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int in = open("/dev/null", O_RDONLY);
        // chdir comes after the opens because a relative folder would no longer lead to the output
        // files once inside it.
        if (out < 0 || err < 0 || in < 0 || chdir(folder.c_str()) != 0) _exit(127);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        // execv does not search PATH, and a relative program path is resolved from the new folder.
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
    }
    // A child ended by a signal has no exit code, so the result keeps its initial one.
    if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
    result.out = read_all(out_file);
    result.err = read_all(err_file);
    unlink(out_file.c_str());
    unlink(err_file.c_str());
    return result;
}
