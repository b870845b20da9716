// The byte level of the debug adapter: frames of "Content-Length: N" headers and JSON bodies.
// `DapInput` reads standard input (or given bytes, for tests) through an 8 KiB buffer;
// `read_dap_message` takes one request from it; `DapWriter` writes responses and events, each
// frame whole under one lock, with sequence numbers shared by both kinds.
//
// A frame whose header has no usable length cannot be skipped (nothing says where the next one
// starts), so it ends the input with one log line saying why. A body that is not a request ends
// the input too, unless its `seq` can be read: then it is refused with a failed response and the
// next frame is read. Log lines quote at most 200 bytes of what the editor sent.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include <nlohmann/json.hpp>

#include "veltocore/dap/dap_messages.hpp"

namespace velto::core::dap {

using ordered_json = nlohmann::ordered_json;

// An announced body longer than this ends the input like a failed read.
inline constexpr std::uint64_t kMaxBodyBytes = 64ull << 20;

class DapWriter;

// At most this many bytes of a bad body or header are quoted in a log line.
inline constexpr std::size_t kQuotedBytes = 200;

class DapInput {
  public:
    // Reads the file descriptor (standard input: 0). When `interrupt_fd` becomes readable the
    // input ends as at the end of file, also in the middle of a wait.
    explicit DapInput(int fd, int interrupt_fd = -1) : fd_(fd), interrupt_fd_(interrupt_fd) {}
    // Reads the given bytes, then ends.
    static DapInput from_bytes(std::string bytes);

    // One line with its line feed (without one at the end of input); empty at the end of input;
    // none on a read error.
    [[nodiscard]] std::optional<std::string> read_line();
    // Exactly `count` bytes, or none at an early end or a read error.
    [[nodiscard]] std::optional<std::string> read_exact(std::size_t count);
    // Nothing more is read: what is buffered is dropped, and every later read finds the end.
    void close();

  private:
    // Refills the buffer; false at the end of input or on an error (then `failed_`).
    bool fill();

    int fd_ = -1;  // -1: only the buffered bytes
    int interrupt_fd_ = -1;
    std::string buffer_;
    std::size_t start_ = 0;
    bool failed_ = false;
};

// A body that is not a valid request but whose `seq` could be read: it is answered with a
// failed response to that seq, under its command when that is a text.
struct RejectedRequest {
    std::int64_t seq = 0;
    std::string command;
    std::string message;
};

using DapMessage = std::variant<DapRequest, RejectedRequest>;

// The next frame's request, or its refusal; none when the input has ended or cannot be read on.
[[nodiscard]] std::optional<DapMessage> read_dap_message(DapInput& input);

// The next request; a rejected one is answered on `writer` and the frame after it read. None
// when the input has ended or cannot be read on.
[[nodiscard]] std::optional<DapRequest> read_dap_request(DapInput& input, DapWriter& writer);

// Text the editor sent, fit for one log line: control characters escaped, and at most
// kQuotedBytes of it, with the whole size said when it is longer.
[[nodiscard]] std::string quoted_for_log(std::string_view text);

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
