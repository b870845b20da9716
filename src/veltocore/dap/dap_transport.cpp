#include "veltocore/dap/dap_transport.hpp"

#include <unistd.h>

#include <cerrno>
#include <new>

#include "veltobase/log.hpp"
#include "veltobase/utf8.hpp"
#include "veltocore/debug/breakpoints.hpp"

namespace velto::core::dap {
namespace {

constexpr std::size_t kBufferBytes = 8192;
constexpr std::string_view kLengthPrefix = "Content-Length: ";

bool is_white_space(char32_t c) {
    // Unicode White_Space.
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

// The line without leading and trailing white space; the line is valid UTF-8.
std::string_view trim(std::string_view line) {
    std::size_t begin = 0;
    while (begin < line.size()) {
        const std::size_t next = next_char_boundary(line, begin);
        if (!is_white_space(decode_char(line, begin))) break;
        begin = next;
    }
    std::size_t end = line.size();
    while (end > begin) {
        std::size_t last = end - 1;
        while (last > begin && is_utf8_continuation(line[last])) --last;
        if (!is_white_space(decode_char(line, last))) break;
        end = last;
    }
    return line.substr(begin, end - begin);
}

void write_to_stdout(std::string_view frame) {
    // A closed or broken standard output loses the message; the session carries on.
    while (!frame.empty()) {
        const ssize_t written = ::write(STDOUT_FILENO, frame.data(), frame.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return;
        frame.remove_prefix(static_cast<std::size_t>(written));
    }
}

}  // namespace

DapInput DapInput::from_bytes(std::string bytes) {
    DapInput input(-1);
    input.buffer_ = std::move(bytes);
    return input;
}

bool DapInput::fill() {
    if (fd_ < 0 || failed_) return false;
    if (start_ > 0) {
        buffer_.erase(0, start_);
        start_ = 0;
    }
    char chunk[kBufferBytes];
    for (;;) {
        const ssize_t got = ::read(fd_, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) failed_ = true;
        if (got <= 0) return false;
        buffer_.append(chunk, static_cast<std::size_t>(got));
        return true;
    }
}

std::optional<std::string> DapInput::read_line() {
    std::size_t scanned = 0;  // bytes after start_ known to hold no line feed
    for (;;) {
        const std::size_t feed = buffer_.find('\n', start_ + scanned);
        if (feed != std::string::npos) {
            std::string line = buffer_.substr(start_, feed + 1 - start_);
            start_ = feed + 1;
            return line;
        }
        scanned = buffer_.size() - start_;
        if (!fill()) {
            if (failed_) return std::nullopt;
            std::string rest = buffer_.substr(start_);
            start_ = buffer_.size();
            return rest;
        }
    }
}

std::optional<std::string> DapInput::read_exact(std::size_t count) {
    while (buffer_.size() - start_ < count)
        if (!fill()) return std::nullopt;
    std::string bytes = buffer_.substr(start_, count);
    start_ += count;
    return bytes;
}

std::optional<std::uint64_t> parse_content_length(std::string_view header) {
    // The same digits as a breakpoint's line number.
    return parse_line_number(header);
}

std::optional<DapRequest> read_dap_message(DapInput& input) {
    std::optional<std::uint64_t> length;
    for (;;) {
        std::optional<std::string> line = input.read_line();
        if (!line || line->empty() || !is_valid_utf8(*line)) return std::nullopt;
        const std::string_view header = trim(*line);
        if (header.empty()) break;
        if (!header.starts_with(kLengthPrefix)) continue;
        if (auto parsed = parse_content_length(header.substr(kLengthPrefix.size())))
            length = parsed;
    }
    if (!length || *length > kMaxBodyBytes) return std::nullopt;
    std::optional<std::string> body = input.read_exact(static_cast<std::size_t>(*length));
    if (!body) return std::nullopt;
    const std::string text = sanitize_utf8(*body);
    Result<DapRequest> request = json::read<DapRequest>(text);
    if (!request) {
        log::raw("[dap] Failed to parse request: " + request.error() + "\n");
        log::raw("[dap] Raw JSON: " + text + "\n");
        return std::nullopt;
    }
    return std::move(request).value();
}

DapWriter::DapWriter() : sink_(write_to_stdout) {}

void DapWriter::send_event(std::string_view name, std::optional<ordered_json> body) {
    ordered_json envelope;
    envelope["seq"] = next_seq();
    envelope["type"] = "event";
    envelope["event"] = name;
    if (body) envelope["body"] = std::move(*body);
    send(envelope);
}

ordered_json DapWriter::response_envelope(std::int64_t request_seq, std::string_view command,
                                          bool success) {
    ordered_json envelope;
    envelope["seq"] = next_seq();
    envelope["type"] = "response";
    envelope["request_seq"] = request_seq;
    envelope["success"] = success;
    envelope["command"] = command;
    return envelope;
}

void DapWriter::send_response(std::int64_t request_seq, std::string_view command,
                              std::optional<ordered_json> body) {
    ordered_json envelope = response_envelope(request_seq, command, true);
    if (body) envelope["body"] = std::move(*body);
    send(envelope);
}

void DapWriter::send_error_response(std::int64_t request_seq, std::string_view command,
                                    std::string_view message) {
    ordered_json envelope = response_envelope(request_seq, command, false);
    envelope["message"] = message;
    send(envelope);
}

void DapWriter::send(const ordered_json& envelope) {
    std::string body;
    body.reserve(128);
    try {
        // Texts that are not UTF-8 (a game's own strings) are sent with replacement characters.
        body = envelope.dump(-1, ' ', false, ordered_json::error_handler_t::replace);
    } catch (const std::exception&) {
        return;  // nothing is written; the seq stays unused
    }
    write_message(body);
}

void DapWriter::write_message(std::string_view body) {
    std::string frame;
    frame.reserve(kLengthPrefix.size() + 24 + body.size());
    frame.append(kLengthPrefix).append(std::to_string(body.size())).append("\r\n\r\n");
    frame.append(body);
    std::lock_guard lock(mutex_);
    sink_(frame);
}

}  // namespace velto::core::dap
