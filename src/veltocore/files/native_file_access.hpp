// NativeFileAccess: host paths as given, relative to the process's working folder. Only the
// debug adapter's runs (a developer mode) and the preprocessor's existence test use it; game
// runs get a SandboxFileAccess.
#pragma once

#include "veltocore/files/file_access.hpp"

namespace velto::core {

class NativeFileAccess final : public FileAccess {
  public:
    Result<std::string> read_text(std::string_view path) override;
    Status write_text(std::string_view path, std::string_view text) override;
    // True when the host reports metadata for the path (file or folder), false on every error.
    bool exists(std::string_view path) override;
    Result<std::string> read_base64(std::string_view path) override;
    Result<Bytes> read_bytes(std::string_view path) override;
};

}  // namespace velto::core
