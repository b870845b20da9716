#include "veltocore/start/stop_signals.hpp"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace velto::core {

namespace {

namespace fs = std::filesystem;

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

std::atomic<int> first_signal{0};
static_assert(std::atomic<int>::is_always_lock_free, "read and written by a signal handler");
// One byte per signal from the handler to the watcher thread, which counts them.
int signal_pipe[2] = {-1, -1};
// Made readable by the first signal and never drained.
int stopping_pipe[2] = {-1, -1};

std::mutex folders_mutex;
std::vector<fs::path>& folders_to_remove() {           // guarded by folders_mutex
    static auto* folders = new std::vector<fs::path>;  // never destroyed: the watcher may run late
    return *folders;
}

// Only async-signal-safe work: an atomic exchange and two writes.
void on_stop_signal(int number) {
    const int saved_errno = errno;
    int none = 0;
    const char byte = static_cast<char>(number);
    if (first_signal.compare_exchange_strong(none, number))
        (void)!::write(stopping_pipe[1], &byte, 1);
    (void)!::write(signal_pipe[1], &byte, 1);
    errno = saved_errno;
}

[[noreturn]] void die_by(int number) {
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    (void)::sigaction(number, &action, nullptr);
    sigset_t unblock;
    sigemptyset(&unblock);
    sigaddset(&unblock, number);
    (void)::pthread_sigmask(SIG_UNBLOCK, &unblock, nullptr);
    (void)::raise(number);
    std::_Exit(128 + number);  // only if the signal did not end the process
}

// The second signal ends the process at once; the folders go first.
void watch_signals() {
    int seen = 0;
    for (;;) {
        char byte;
        const ssize_t got = ::read(signal_pipe[0], &byte, 1);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return;
        if (++seen < 2) continue;
        {
            std::lock_guard lock(folders_mutex);
            for (const fs::path& folder : folders_to_remove()) {
                std::error_code ec;
                fs::remove_all(folder, ec);
            }
            folders_to_remove().clear();
            // Held to the end, so no guard removes a folder while the process dies.
            die_by(first_signal.load());
        }
    }
}

Status make_pipe(int (&ends)[2]) {
    if (::pipe2(ends, O_CLOEXEC) != 0) return make_error(std::strerror(errno));
    // A flood of signals must never block the handler; two bytes are all that count.
    (void)::fcntl(ends[1], F_SETFL, ::fcntl(ends[1], F_GETFL) | O_NONBLOCK);
    return ok_status();
}

Status install_once() {
    VELTO_TRY(make_pipe(signal_pipe));
    VELTO_TRY(make_pipe(stopping_pipe));
    try {
        std::thread(watch_signals).detach();
    } catch (const std::system_error& failure) {
        return make_error(failure.what());
    }
    struct sigaction action {};
    action.sa_handler = on_stop_signal;
    // Other system calls go on as if nothing happened; a read that must end waits on the
    // stopping descriptor as well.
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    for (const int number : kStopSignals) sigaddset(&action.sa_mask, number);
    for (const int number : kStopSignals)
        if (::sigaction(number, &action, nullptr) != 0) return make_error(std::strerror(errno));
    return ok_status();
}

}  // namespace

Status install_stop_signals() {
    static const Status installed = install_once();
    return installed;
}

int stop_signal_received() {
    return first_signal.load();
}

int stop_signal_descriptor() {
    return stopping_pipe[0];
}

FolderRemovedOnAbort::FolderRemovedOnAbort(fs::path folder) : folder_(std::move(folder)) {
    std::lock_guard lock(folders_mutex);
    folders_to_remove().push_back(folder_);
}

FolderRemovedOnAbort::FolderRemovedOnAbort(FolderRemovedOnAbort&& other) noexcept
    : folder_(std::exchange(other.folder_, {})) {}

FolderRemovedOnAbort::~FolderRemovedOnAbort() {
    if (folder_.empty()) return;
    std::lock_guard lock(folders_mutex);
    std::error_code ec;
    fs::remove_all(folder_, ec);
    std::erase(folders_to_remove(), folder_);
}

void end_process_if_stopped_by_signal() {
    const int number = first_signal.load();
    if (number == 0) return;
    std::fflush(stdout);
    std::fflush(stderr);
    die_by(number);
}

}  // namespace velto::core
