// VfsOverlayFileAccess: files held in memory under "vfs://" names (the splash image), over an
// inner FileAccess that serves every other path. "vfs://" files cannot be written.
#pragma once

#include <map>
#include <string>

#include "veltocore/files/file_access.hpp"

namespace velto::core {

// File name (the text after "vfs://", taken exactly) to its bytes.
using VfsFileTable = std::map<std::string, Bytes, std::less<>>;

inline constexpr std::string_view kVfsPrefix = "vfs://";

class VfsOverlayFileAccess final : public FileAccess {
  public:
    VfsOverlayFileAccess(VfsFileTable files, FileAccessRef inner);

    // For "vfs://" paths: "Virtual file not found: <path>" when the table has no such name, and
    // "Cannot read '<path>': stream did not contain valid UTF-8" from read_text.
    Result<std::string> read_text(std::string_view path) override;
    // "Cannot write to virtual file '<path>'" for every "vfs://" path.
    Status write_text(std::string_view path, std::string_view text) override;
    // "vfs://" paths answer from the table only.
    bool exists(std::string_view path) override;
    Result<std::string> read_base64(std::string_view path) override;
    Result<Bytes> read_bytes(std::string_view path) override;

  private:
    // The table entry of a "vfs://" path; an error when the name is missing.
    Result<const Bytes*> lookup(std::string_view path) const;

    const VfsFileTable files_;
    const FileAccessRef inner_;
};

}  // namespace velto::core
