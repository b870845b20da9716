/*
 * Shows file dialogs by running zenity as a child and reading the picked path from its standard
 * output. A DialogRequest describes a dialog, zenity_arguments turns it into command-line options,
 * and run_capturing starts the program and waits for it. The program is looked up once, when the
 * dialogs object is made, so one installed later is found only by a new object.
 */
#include "veltocore/launcher/file_dialogs.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

extern char** environ;

namespace velto::core::launcher {

namespace fs = std::filesystem;

namespace {

const DialogFilter kCartFilter{"VeltoCart", {"*.veltocart"}};

// Tries the folders of a colon-separated list in order and returns the first match. Empty entries
// are skipped, so "/a::/b" looks in /a and /b only.
std::optional<fs::path> find_on_path(std::string_view program, const std::string& search) {
    std::size_t start = 0;
    while (start <= search.size()) {
        // With no further colon, find gives npos and min turns it into the end of the text. The
        // last entry then sets start to size + 1, which ends the loop.
        const std::size_t end = std::min(search.find(':', start), search.size());
        const std::string dir = search.substr(start, end - start);
        if (!dir.empty()) {
            const fs::path candidate = fs::path(dir) / program;
            std::error_code ec;
            // Folders usually carry the execute bit too, so access alone would accept a folder
            // with the program's name.
            if (fs::is_regular_file(candidate, ec) && ::access(candidate.c_str(), X_OK) == 0)
                return candidate;
        }
        start = end + 1;
    }
    return std::nullopt;
}

// Runs the program with its standard output read into `output`; its exit status, or -1 when it
// did not start or was ended by a signal.
int run_capturing(const fs::path& program, const std::vector<std::string>& args,
                  std::string& output) {
    int pipe_ends[2];
    // Close-on-exec keeps both pipe ends from leaking into the child; the copy that adddup2 makes
    // as descriptor 1 does not inherit the flag and stays open.
    if (::pipe2(pipe_ends, O_CLOEXEC) != 0) return -1;
    std::vector<std::string> storage{program.string()};
    storage.insert(storage.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // argv points into the strings of `storage`, so that vector must be complete before this loop
    // and unchanged until the spawn: growing it could move the strings.
    for (std::string& arg : storage) argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], 1);
    // The toolkit's warnings are no business of the launcher's terminal.
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipe_ends[1]);
    // The parent's write end is closed by now. Were it still open, the read loop below would never
    // see the end of the output.
    if (spawned != 0) {
        ::close(pipe_ends[0]);
        return -1;
    }
    char buffer[4096];
    // Output is drained before waiting for the exit, because a child blocked on a full pipe would
    // never finish.
    for (;;) {
        const ssize_t n = ::read(pipe_ends[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        output.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(pipe_ends[0]);
    int status = 0;
    // A signal may interrupt the wait; it is repeated so that the child is reaped and its status
    // known.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class ZenityDialogs final : public FileDialogs {
  public:
    explicit ZenityDialogs(std::optional<fs::path> program) : program_(std::move(program)) {}

    [[nodiscard]] bool available() const override { return program_.has_value(); }

    std::optional<fs::path> show(const DialogRequest& request) override {
        if (!program_) return std::nullopt;
        std::string output;
        // zenity exits with 1 on cancel, so a cancelled dialog and a failed start both give no
        // path.
        if (run_capturing(*program_, zenity_arguments(request), output) != 0) return std::nullopt;
        // zenity ends the path with a newline, which would otherwise become part of the file name.
        while (!output.empty() && (output.back() == '\n' || output.back() == '\r'))
            output.pop_back();
        if (output.empty()) return std::nullopt;
        return fs::path(output);
    }

  private:
    std::optional<fs::path> program_;
};

}  // namespace

const DialogRequest& game_file_dialog() {
    // Built on the first call and kept for the whole run, so callers may hold the reference. It
    // copies kCartFilter, which must be initialised by then: do not call this from another file's
    // static initialisers.
    static const DialogRequest request{
        DialogKind::OpenFile,
        "Select Game File",
        {kCartFilter, {"Velto BASIC", {"*.velto", "*.bas"}}, {"All Files", {"*"}}}};
    return request;
}

const DialogRequest& game_folder_dialog() {
    static const DialogRequest request{DialogKind::Folder, "Select Game Folder", {}};
    return request;
}

const DialogRequest& cart_dialog() {
    static const DialogRequest request{
        DialogKind::OpenFile, "Select a veltocart to package", {kCartFilter}};
    return request;
}

const DialogRequest& output_dialog() {
    static const DialogRequest request{DialogKind::Folder, "Select output directory", {}};
    return request;
}

const DialogRequest& icon_dialog() {
    static const DialogRequest request{DialogKind::OpenFile, "Select icon", {{"PNG", {"*.png"}}}};
    return request;
}

std::vector<std::string> zenity_arguments(const DialogRequest& request) {
    std::vector<std::string> args{"--file-selection"};
    if (request.kind == DialogKind::Folder) args.push_back("--directory");
    // Title and value form one argument, so spaces need no quoting.
    args.push_back("--title=" + std::string(request.title));
    for (const DialogFilter& filter : request.filters) {
        // The name comes before the bar and the patterns after it, separated by spaces:
        // "--file-filter=Velto BASIC | *.velto *.bas".
        std::string text = "--file-filter=" + std::string(filter.name) + " |";
        for (std::string_view pattern : filter.patterns) text.append(" ").append(pattern);
        args.push_back(std::move(text));
    }
    return args;
}

std::unique_ptr<FileDialogs> make_zenity_dialogs(const packager::EnvironmentLookup& env) {
    const std::optional<std::string> search = env("PATH");
    // An unset PATH is treated like a PATH without zenity: the object is still made, but
    // available() is false and show() returns nothing.
    return std::make_unique<ZenityDialogs>(search ? find_on_path("zenity", *search) : std::nullopt);
}

}  // namespace velto::core::launcher
