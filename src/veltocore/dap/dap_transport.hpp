// The byte level of the debug adapter: frames of "Content-Length: N" headers and JSON bodies.
// `DapInput` reads standard input (or given bytes, for tests) through an 8 KiB buffer;
// `read_dap_message` takes one request from it; `DapWriter` writes responses and events, each
// frame whole under one lock, with sequence numbers shared by both kinds.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "veltocore/dap/dap_messages.hpp"

namespace velto::core::dap {

using ordered_json = nlohmann::ordered_json;

// An announced body longer than this ends the input like a failed read.
inline constexpr std::uint64_t kMaxBodyBytes = 64ull << 20;

class DapInput {
  public:
    // Reads the file descriptor (standard input: 0).
    explicit DapInput(int fd) : fd_(fd) {}
    // Reads the given bytes, then ends.
    static DapInput from_bytes(std::string bytes);

    // One line with its line feed (without one at the end of input); empty at the end of input;
    // none on a read error.
    [[nodiscard]] std::optional<std::string> read_line();
    // Exactly `count` bytes, or none at an early end or a read error.
    [[nodiscard]] std::optional<std::string> read_exact(std::size_t count);

  private:
    // Refills the buffer; false at the end of input or on an error (then `failed_`).
    bool fill();

    int fd_ = -1;  // -1: only the buffered bytes
    std::string buffer_;
    std::size_t start_ = 0;
    bool failed_ = false;
};

// One request, or none when the input has ended, cannot be read or holds no valid request.
[[nodiscard]] std::optional<DapRequest> read_dap_message(DapInput& input);

// Parses a header line's length: an unsigned decimal with an optional "+"; none otherwise.
[[nodiscard]] std::optional<std::uint64_t> parse_content_length(std::string_view header);

class DapWriter {
  public:
    // Where whole frames go; the process's standard output by default.
    using Sink = std::function<void(std::string_view frame)>;

    DapWriter();
    explicit DapWriter(Sink sink) : sink_(std::move(sink)) {}

    void send_event(std::string_view name, std::optional<ordered_json> body = std::nullopt);
    void send_response(std::int64_t request_seq, std::string_view command,
                       std::optional<ordered_json> body = std::nullopt);
    void send_error_response(std::int64_t request_seq, std::string_view command,
                             std::string_view message);
    // One frame around a serialized body.
    void write_message(std::string_view body);

  private:
    [[nodiscard]] ordered_json response_envelope(std::int64_t request_seq, std::string_view command,
                                                 bool success);
    void send(const ordered_json& envelope);
    [[nodiscard]] std::int64_t next_seq() { return next_seq_.fetch_add(1); }

    std::mutex mutex_;
    Sink sink_;
    std::atomic<std::int64_t> next_seq_{1};
};

}  // namespace velto::core::dap
