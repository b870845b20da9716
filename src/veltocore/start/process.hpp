// Process control for the entry: the running executable's path and starting a child process
// with inherited standard streams (never through a shell).
#pragma once

#include <string>
#include <vector>

#include "veltobase/result.hpp"

namespace velto::core {

// The absolute path of the running executable, or an empty text when it can't be determined.
[[nodiscard]] std::string current_executable_path();

// Starts program with args (argument 0 is set to program), waits for it and returns its exit
// status (128 + signal number when a signal ended it). The error is the system's text.
[[nodiscard]] Result<int> spawn_and_wait(const std::string& program,
                                         const std::vector<std::string>& args);

}  // namespace velto::core
