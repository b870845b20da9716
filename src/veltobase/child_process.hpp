// Starting a program as a child process with an argument list (never through a shell) and
// waiting for it; the player's relaunch and the packager's external tools use it.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "veltobase/result.hpp"

namespace velto {

struct ChildStreams {
    // The child's standard output goes to standard error, so that a tool's chatter never mixes
    // with what the parent prints on standard output.
    bool output_to_error = false;
    // When set, the child's standard error passes through the parent (still reaching the
    // parent's standard error) and each of its lines is handed here, without its line break.
    std::function<void(std::string_view)> error_lines;
};

// Starts program with args (argument 0 is set to program), waits for it and returns its exit
// status (128 + signal number when a signal ended it). The error is the system's text.
[[nodiscard]] Result<int> spawn_and_wait(const std::string& program,
                                         const std::vector<std::string>& args,
                                         ChildStreams streams = {});

}  // namespace velto
