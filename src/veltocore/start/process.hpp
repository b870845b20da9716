// Process control for the entry: the running executable's path and starting a child process
// with inherited standard streams (never through a shell).
#pragma once

#include <string>

#include "veltobase/child_process.hpp"

namespace velto::core {

// The absolute path of the running executable, or an empty text when it can't be determined.
[[nodiscard]] std::string current_executable_path();

using velto::ChildStreams;
using velto::spawn_and_wait;

}  // namespace velto::core
