// SIGINT, SIGTERM and SIGHUP as a request to stop a run. The first of them makes the host loop
// end as on a window close, so the normal shutdown runs: threads and timers stop, files left
// open are written, a cart's extraction folder is removed and standard output is flushed; the
// process then ends as killed by that signal, so a shell sees the interruption. A second one,
// while that shutdown still runs, ends the process at once, after removing the extraction
// folder.
#pragma once

#include <filesystem>

#include "veltobase/result.hpp"

namespace velto::core {

// Installs the handlers, once per process. The error is the system's text.
[[nodiscard]] Status install_stop_signals();

// The first stop signal received, or 0. Safe on any thread.
[[nodiscard]] int stop_signal_received();

// A descriptor that becomes readable, and stays so, once a stop signal arrived; -1 before the
// handlers are installed. Blocking reads wait on it beside their own descriptor.
[[nodiscard]] int stop_signal_descriptor();

// Puts a folder (a cart's extraction folder) on the list that a second signal removes before
// the process ends. Destroying the guard removes the folder itself, under the same lock, and
// takes it off the list, so an abort never leaves it half removed.
class FolderRemovedOnAbort {
  public:
    explicit FolderRemovedOnAbort(std::filesystem::path folder);
    FolderRemovedOnAbort(FolderRemovedOnAbort&& other) noexcept;
    FolderRemovedOnAbort& operator=(FolderRemovedOnAbort&&) = delete;
    FolderRemovedOnAbort(const FolderRemovedOnAbort&) = delete;
    FolderRemovedOnAbort& operator=(const FolderRemovedOnAbort&) = delete;
    ~FolderRemovedOnAbort();

  private:
    std::filesystem::path folder_;
};

// After the normal shutdown: when a stop signal ended the run, ends the process as killed by
// that signal (standard output and standard error flushed first). Returns otherwise.
void end_process_if_stopped_by_signal();

}  // namespace velto::core
