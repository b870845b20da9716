/*
 * Reads the running program's path from Linux's /proc link.
 */
#include "veltocore/start/process.hpp"

#include <filesystem>

namespace velto::core {

std::string current_executable_path() {
    std::error_code ec;
    // With ec passed, a failed read sets it instead of throwing.
    auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : path.string();
}

}  // namespace velto::core
