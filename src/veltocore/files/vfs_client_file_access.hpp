// VfsClientFileAccess: a FileAccess whose every operation is a request answered by someone else
// (a peer across a channel). It knows nothing of the transport: it is built over a callback that
// sends one request and waits for its reply, so any channel can be wired in.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <variant>

#include "veltocore/files/file_access.hpp"

namespace velto::core {

// The five operations, numbered in slot order.
enum class VfsOperation : std::uint8_t { ReadText, WriteText, Exists, ReadBase64, ReadBytes };

struct VfsRequest {
    VfsOperation operation = VfsOperation::ReadText;
    std::string path;
    std::string text;  // the file's new text, for WriteText only
};

// The reply kinds: done (WriteText), text (ReadText, ReadBase64), bytes (ReadBytes), a truth
// value (Exists), or an error text for any operation.
struct VfsDone {};
using VfsResponse = std::variant<VfsDone, std::string, Bytes, bool, Error>;

// Sends one request and blocks until its reply. A transport failure is an Error reply. Called
// from several threads at once.
using VfsRequestCallback = std::function<VfsResponse(const VfsRequest&)>;

class VfsClientFileAccess final : public FileAccess {
  public:
    explicit VfsClientFileAccess(VfsRequestCallback request);

    // An Error reply is the operation's error unchanged; a reply of the wrong kind gives
    // "Unexpected reply to the file request for '<path>'"; `exists` answers false for anything
    // but a truth value.
    Result<std::string> read_text(std::string_view path) override;
    Status write_text(std::string_view path, std::string_view text) override;
    bool exists(std::string_view path) override;
    Result<std::string> read_base64(std::string_view path) override;
    Result<Bytes> read_bytes(std::string_view path) override;

  private:
    VfsResponse ask(VfsOperation operation, std::string_view path, std::string_view text = {});

    const VfsRequestCallback request_;
};

}  // namespace velto::core
