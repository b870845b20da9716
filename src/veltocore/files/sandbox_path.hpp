// The folder that a game's files are confined to, and the resolution of a game's path inside it.
#pragma once

#include <filesystem>
#include <string_view>

#include "veltobase/result.hpp"

namespace velto::core {

class SandboxDirectory {
  public:
    explicit SandboxDirectory(const std::filesystem::path& directory);

    // resolve_sandbox_path: the host path of `path` inside the folder. "/" and "\" both separate
    // names; "." and empty names are skipped and the empty path is the folder itself. Refused:
    // any ".." name ("Path traversal not allowed: <path>"), an absolute or drive path outside
    // the folder, and a path through a symbolic link that leads out of the folder or nowhere
    // ("Access denied: path '<path>' is outside the game directory").
    [[nodiscard]] Result<std::filesystem::path> resolve(std::string_view path) const;

    [[nodiscard]] const std::filesystem::path& root() const { return canonical_; }

  private:
    std::filesystem::path given_;      // absolute and lexically normal
    std::filesystem::path canonical_;  // with symbolic links resolved
};

}  // namespace velto::core
