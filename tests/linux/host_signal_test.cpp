// A play cut short by a signal the host can catch ends as Ctrl-C ends it: the recording's
// temporary file and the private settings folder are removed, the file at --out is left as it
// was, and the exit status is the one a shell shows for that signal.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/med_writer.h"
#include "support/test_folder.h"
#include "support/user_settings_folder.h"

namespace fs = std::filesystem;

namespace {

std::string file_text(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

enum cut_by {
    cut_by_kill,         // the signal is sent once the host says it plays
    cut_by_closed_pipe,  // nobody reads standard output any more, as after `| head` ended
    cut_by_size_limit,   // the recording grows past the process's file size limit
};

struct cut_run {
    int exit_code = -1;  // -1: ended by a signal, not by exit
    int signal = 0;      // the signal that ended it, if one did
    std::string out, err;
};

// Runs the host in folder with stdout on a pipe and cuts it short the chosen way.
cut_run run_cut_short(const std::vector<std::string>& arguments, const fs::path& folder, cut_by how, int signal_number)
{
    cut_run run;
    int pipe_ends[2];
    if (pipe(pipe_ends) != 0) return run;
    std::string err_file = (folder / ".host-err").string();
    std::vector<char*> argv;
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t child = fork();
    if (child < 0) return run;
    if (child == 0) {
        int err = open(err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int in = open("/dev/null", O_RDONLY);
        if (err < 0 || in < 0 || chdir(folder.c_str()) != 0) _exit(127);
        dup2(in, 0);
        dup2(pipe_ends[1], 1);
        dup2(err, 2);
        close(pipe_ends[0]);
        close(pipe_ends[1]);
        signal(SIGPIPE, SIG_DFL);
        signal(SIGXFSZ, SIG_DFL);
        if (how == cut_by_size_limit) {
            struct rlimit limit = {32768, 32768};
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(pipe_ends[1]);
    if (how == cut_by_closed_pipe) close(pipe_ends[0]);  // before the host writes a line
    if (how != cut_by_closed_pipe) {
        char buffer[4096];
        bool signalled = how != cut_by_kill;
        for (;;) {
            ssize_t n = read(pipe_ends[0], buffer, sizeof buffer);
            if (n <= 0) break;
            run.out.append(buffer, (size_t)n);
            if (!signalled && run.out.find("playing:") != std::string::npos) {
                kill(child, signal_number);
                signalled = true;
            }
        }
        close(pipe_ends[0]);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
    }
    if (WIFEXITED(status)) run.exit_code = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) run.signal = WTERMSIG(status);
    run.err = file_text(err_file);
    fs::remove(err_file);
    return run;
}

struct HostSignal : ::testing::Test {
    fs::path folder;
    void SetUp() override
    {
        folder = make_test_folder("host-signal");
        ASSERT_FALSE(folder.empty());
    }
    void TearDown() override { remove_test_folder(folder); }
};

TEST_F(HostSignal, EveryCaughtSignalClearsAwayWhatTheRunMade)
{
    // A plug-in of the test's own beside a settings file, so that --all makes a private folder.
    fs::path plugin = folder / fs::path(VELLOQ_PLUGIN_FILE).filename();
    fs::copy_file(VELLOQ_PLUGIN_FILE, plugin);
    std::ofstream(folder / "velloq.ini") << "[velloq]\nplay_all=0\n";
    user_settings_folder_guard user(writer_path(folder / "user"));
    ASSERT_TRUE(user.active);
    fs::path temporary = folder / "tmp";
    fs::create_directory(temporary);
    const char* before = getenv("TMPDIR");
    const bool had_temporary = before != nullptr;
    const std::string saved_temporary = before ? before : "";
    ASSERT_EQ(setenv("TMPDIR", temporary.c_str(), 1), 0);
    med_module_design plan = med_design_with_song_lengths(med_format_mmd1, {20000, 20000});
    plan.name = "Cut";
    std::string tune = writer_path(folder / "cut.mmd1");
    ASSERT_TRUE(write_med_file(tune, plan));
    fs::path out = folder / "earlier.wav";
    std::ofstream(out) << "earlier";
    const std::vector<std::string> names = names_in(folder);

    const struct {
        const char* name;
        cut_by how;
        int signal;
        bool realtime;  // long enough that the signal comes while it plays
    } cases[] = {
        {"terminal closed", cut_by_kill, SIGHUP, true},
        {"terminated", cut_by_kill, SIGTERM, true},
        {"interrupted", cut_by_kill, SIGINT, true},
        {"pipe closed", cut_by_closed_pipe, SIGPIPE, false},
        {"file too large", cut_by_size_limit, SIGXFSZ, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> arguments = {VELLOQ_HOST_FILE, "--plugin", plugin.string(), "play", tune, "--out",
                                              out.string(), "--all"};
        if (c.realtime) arguments.push_back("--realtime");
        cut_run r = run_cut_short(arguments, folder, c.how, c.signal);
        EXPECT_EQ(r.signal, 0) << "ended by signal " << r.signal << " without clearing up\n" << r.err;
        EXPECT_EQ(r.exit_code, 128 + c.signal) << r.out << r.err;
        EXPECT_EQ(file_text(out), "earlier");
        EXPECT_EQ(names_in(folder), names) << "no temporary recording left";
        EXPECT_TRUE(names_in(temporary).empty()) << "the private settings folder is removed";
    }
    if (had_temporary) setenv("TMPDIR", saved_temporary.c_str(), 1);
    else unsetenv("TMPDIR");
}

}  // namespace
