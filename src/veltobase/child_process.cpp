/*
 * Runs a program with posix_spawn in this process's environment and blocks until it ends.
 * Arguments and redirections are prepared first; after the spawn the parent drains the error pipe,
 * if there is one, and only then collects the exit status. Waiting before draining could hang,
 * since a child blocked on a full pipe never exits.
 */
#include "veltobase/child_process.hpp"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <cerrno>
#include <cstring>

extern char** environ;

namespace velto {
namespace {

class FileActions {
  public:
    FileActions() { posix_spawn_file_actions_init(&actions_); }
    ~FileActions() { posix_spawn_file_actions_destroy(&actions_); }
    FileActions(const FileActions&) = delete;
    FileActions& operator=(const FileActions&) = delete;
    posix_spawn_file_actions_t* get() { return &actions_; }

  private:
    posix_spawn_file_actions_t actions_;
};

}  // namespace

Result<int> spawn_and_wait(const std::string& program, const std::vector<std::string>& args,
                           ChildStreams streams) {
    std::vector<std::string> storage;
    storage.reserve(args.size() + 1);
    storage.push_back(program);
    storage.insert(storage.end(), args.begin(), args.end());
    // These pointers lead into storage, so storage is complete before the first is taken and must
    // stay unchanged until the spawn.
    std::vector<char*> argv;
    for (auto& arg : storage) argv.push_back(arg.data());
    argv.push_back(nullptr);

    FileActions actions;
    int pipe_ends[2] = {-1, -1};
    if (streams.error_lines) {
        // Close-on-exec keeps the pipe's own descriptors out of the child; the duplicate made at 2
        // stays open there.
        if (::pipe2(pipe_ends, O_CLOEXEC) != 0) return make_error(std::strerror(errno));
        posix_spawn_file_actions_adddup2(actions.get(), pipe_ends[1], 2);
    }
    // Comes after the redirection of 2, so with both options set standard output enters the pipe
    // too.
    if (streams.output_to_error) posix_spawn_file_actions_adddup2(actions.get(), 2, 1);
    pid_t pid = 0;
    int rc = posix_spawn(&pid, program.c_str(), actions.get(), nullptr, argv.data(), environ);
    // If the parent kept this write end, read would never report the end of the stream.
    if (pipe_ends[1] >= 0) ::close(pipe_ends[1]);
    if (rc != 0) {
        if (pipe_ends[0] >= 0) ::close(pipe_ends[0]);
        return make_error(std::strerror(rc));
    }
    if (pipe_ends[0] >= 0) {
        // Until the child (and whatever it left running) closes its end.
        std::string pending;
        char buffer[4096];
        for (;;) {
            const ssize_t got = ::read(pipe_ends[0], buffer, sizeof buffer);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) break;
            (void)!::write(2, buffer, static_cast<std::size_t>(got));
            pending.append(buffer, static_cast<std::size_t>(got));
            // A read may end inside a line: "ab\ncd" hands over "ab" and keeps "cd" for the next
            // read.
            for (std::size_t end; (end = pending.find('\n')) != std::string::npos;) {
                streams.error_lines(std::string_view(pending).substr(0, end));
                pending.erase(0, end + 1);
            }
        }
        if (!pending.empty()) streams.error_lines(pending);
        ::close(pipe_ends[0]);
    }

    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return make_error(std::strerror(errno));
    }
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    // Signal 9 gives 137, the convention shells use.
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return 1;
}

}  // namespace velto
