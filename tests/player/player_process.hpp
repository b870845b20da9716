// Runs a built executable as a user would: with arguments, text on standard input, extra
// environment and a time limit; captures its exit code (or the signal that ended it), standard
// output and standard error and how long it ran. A started process can be sent signals before
// its end is waited for.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace velto::testing {

struct ProcessRun {
    int exit_code = -1;  // -1: killed at the time limit or ended by a signal
    int signal = 0;      // the signal that ended it, when one did (not the time limit's)
    bool timed_out = false;
    std::string out;
    std::string err;
    std::chrono::milliseconds elapsed{0};
    std::chrono::milliseconds cpu{0};  // user and system time of the process and its threads
};

struct ProcessOptions {
    std::string stdin_text;
    std::optional<std::filesystem::path> stdin_path;  // read instead of stdin_text when given
    bool stdin_pipe = false;  // read from a pipe the test writes to (StartedProcess::stdin_pipe)
    std::vector<std::pair<std::string, std::string>> env;  // added to or replacing the parent's
    std::chrono::milliseconds limit{20000};
    std::optional<std::filesystem::path> working_directory;
    // Off: the process sees no display, so that the player stays on the terminal and what a
    // game prints comes to standard output, also when the tests run under a virtual display.
    bool display = false;
    // Off: a game played in a Sandbox with a display skips the splash (--no-splash), so that
    // only the splash's own tests wait for it.
    bool splash = false;
    // Options a Sandbox puts before the game's path (e.g. "--gpu", "vulkan").
    std::vector<std::string> arguments;
};

inline std::string read_whole(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A started process whose end has not been waited for yet.
struct StartedProcess {
    pid_t pid = 0;
    std::string in, out, err;  // the files of its standard streams
    std::chrono::steady_clock::time_point start;
    std::chrono::milliseconds limit{20000};
    int stdin_pipe = -1;  // the writing end, with ProcessOptions::stdin_pipe; the test closes it
};

inline StartedProcess start_process(const std::string& program,
                                    const std::vector<std::string>& args,
                                    const ProcessOptions& options = {}) {
    static int counter = 0;
    const std::filesystem::path base =
        std::filesystem::path(::testing::TempDir()) /
        ("run_" + std::to_string(getpid()) + "_" + std::to_string(counter++));
    StartedProcess started;
    started.in = base.string() + ".in";
    started.out = base.string() + ".out";
    started.err = base.string() + ".err";
    started.limit = options.limit;
    std::ofstream(started.in, std::ios::binary) << options.stdin_text;

    std::vector<std::pair<std::string, std::string>> env = options.env;
    if (!options.display) {
        env.insert(env.begin(), {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}});
    }
    std::vector<std::string> env_storage;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        bool replaced = false;
        for (const auto& [key, value] : env) replaced = replaced || entry.rfind(key + "=", 0) == 0;
        if (!replaced) env_storage.push_back(entry);
    }
    for (const auto& [key, value] : env) env_storage.push_back(key + "=" + value);
    std::vector<char*> envp;
    for (auto& entry : env_storage) envp.push_back(entry.data());
    envp.push_back(nullptr);

    std::vector<std::string> argv_storage{program};
    argv_storage.insert(argv_storage.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& arg : argv_storage) argv.push_back(arg.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string input = options.stdin_path ? options.stdin_path->string() : started.in;
    int pipe_ends[2] = {-1, -1};
    if (options.stdin_pipe && ::pipe2(pipe_ends, O_CLOEXEC) != 0) ADD_FAILURE() << "no pipe";
    if (pipe_ends[0] >= 0) {
        posix_spawn_file_actions_adddup2(&actions, pipe_ends[0], 0);
    } else {
        posix_spawn_file_actions_addopen(&actions, 0, input.c_str(), O_RDONLY, 0);
    }
    posix_spawn_file_actions_addopen(&actions, 1, started.out.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_addopen(&actions, 2, started.err.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    if (options.working_directory)
        posix_spawn_file_actions_addchdir_np(&actions, options.working_directory->c_str());

    started.start = std::chrono::steady_clock::now();
    if (posix_spawn(&started.pid, program.c_str(), &actions, nullptr, argv.data(), envp.data()) !=
        0) {
        started.pid = 0;
        ADD_FAILURE() << "cannot start " << program;
    }
    posix_spawn_file_actions_destroy(&actions);
    if (pipe_ends[0] >= 0) ::close(pipe_ends[0]);
    started.stdin_pipe = pipe_ends[1];
    return started;
}

// Waits for the process to end (killing it at its time limit) and collects what it left.
inline ProcessRun wait_process(const StartedProcess& started) {
    ProcessRun run;
    if (started.pid == 0) return run;
    int status = 0;
    rusage usage{};
    for (;;) {
        if (wait4(started.pid, &status, WNOHANG, &usage) == started.pid) break;
        if (std::chrono::steady_clock::now() - started.start > started.limit) {
            kill(started.pid, SIGKILL);
            wait4(started.pid, &status, 0, &usage);
            run.timed_out = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    run.elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - started.start);
    const auto time_of = [](const timeval& t) {
        return std::chrono::seconds(t.tv_sec) + std::chrono::microseconds(t.tv_usec);
    };
    run.cpu = std::chrono::duration_cast<std::chrono::milliseconds>(time_of(usage.ru_utime) +
                                                                    time_of(usage.ru_stime));
    if (!run.timed_out && WIFEXITED(status)) run.exit_code = WEXITSTATUS(status);
    if (!run.timed_out && WIFSIGNALED(status)) run.signal = WTERMSIG(status);
    run.out = read_whole(started.out);
    run.err = read_whole(started.err);
    std::filesystem::remove(started.in);
    std::filesystem::remove(started.out);
    std::filesystem::remove(started.err);
    return run;
}

inline ProcessRun run_process(const std::string& program, const std::vector<std::string>& args,
                              const ProcessOptions& options = {}) {
    return wait_process(start_process(program, args, options));
}

}  // namespace velto::testing
