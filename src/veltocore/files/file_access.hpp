// Files, virtual file system and carts: how a game reads and writes its files.
//
// `FileAccess` is the one interface through which BASIC file statements, the buses and the
// builtins reach files. The interpreter holds one implementation behind a shared handle and lends
// it to the graphics, audio and video buses, so every implementation is safe to call from several
// threads at once. Implementations: `NativeFileAccess` (host paths, debug adapter runs),
// `SandboxFileAccess` (confined to the game folder), `VfsOverlayFileAccess` ("vfs://" files held
// in memory over another access) and `VfsClientFileAccess` (each operation a request to a peer).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "veltobase/result.hpp"

namespace velto::core {

using Bytes = std::vector<std::uint8_t>;

class FileAccess {
  public:
    virtual ~FileAccess() = default;

    // The five operations, in their fixed slot order. Error texts are whole sentences that
    // callers embed in their own messages, so they are never empty.

    // The whole file as UTF-8 text; a file that is not valid UTF-8 is an error.
    virtual Result<std::string> read_text(std::string_view path) = 0;
    // Creates or truncates the file and writes the whole text.
    virtual Status write_text(std::string_view path, std::string_view text) = 0;
    // Whether a file or folder of that name exists for this game; never fails.
    virtual bool exists(std::string_view path) = 0;
    // The file's bytes as standard padded base64 without line breaks.
    virtual Result<std::string> read_base64(std::string_view path) = 0;
    // The whole file as bytes.
    virtual Result<Bytes> read_bytes(std::string_view path) = 0;
};

using FileAccessRef = std::shared_ptr<FileAccess>;

}  // namespace velto::core
