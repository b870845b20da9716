/*
 * Cuts the editor's byte stream into requests and writes frames back. Header lines and bodies are
 * consumed from one buffer through a shared read position, which the refill step resets when it
 * drops used bytes. A framing fault logs its reason and closes the input, so callers see no
 * message and stop; a body that is no request but has a readable seq is answered with a failure
 * and reading goes on. On the way out, an envelope gets its sequence number first, is serialized,
 * and is handed to the sink as one frame under the lock.
 */
#include "veltocore/dap/dap_transport.hpp"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <limits>
#include <new>

#include "veltobase/log.hpp"
#include "veltobase/utf8.hpp"
#include "veltocore/debug/breakpoints.hpp"

namespace velto::core::dap {
namespace {

constexpr std::size_t kBufferBytes = 8192;
// Matched exactly, with its case and the space: "content-length: 5" and "Content-Length:5" are
// passed over like unrelated headers.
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
    // Steps back over continuation bytes to reach the start of the last character. For "5"
    // followed by U+00A0 (bytes C2 A0), `last` moves from 2 to 1, the character decodes as white
    // space, and `end` becomes 1.
    while (end > begin) {
        std::size_t last = end - 1;
        while (last > begin && is_utf8_continuation(line[last])) --last;
        if (!is_white_space(decode_char(line, last))) break;
        end = last;
    }
    return line.substr(begin, end - begin);
}

// Ends the input with the one line that says why it cannot be read further.
std::nullopt_t input_fault(DapInput& input, std::string_view what) {
    log::raw("[dap] " + std::string(what) + ": the input cannot be read further\n");
    // Without this a later call would take the bytes after the fault for a new header.
    input.close();
    return std::nullopt;
}

// The seq (and the command, when it is a text) of a body that is JSON but not a request: an
// object with one integer "seq", or the array form with an integer first.
std::optional<RejectedRequest> rejected_request(const std::string& text) {
    // Counted during the parse because the finished object holds a key once: {"seq":1,"seq":2}
    // counts 2 and is not answered. Depth 1 leaves out a "seq" nested in the arguments.
    int seq_keys = 0;
    const ordered_json::parser_callback_t count_seq =
        [&](int depth, ordered_json::parse_event_t event, ordered_json& parsed) {
            if (depth == 1 && event == ordered_json::parse_event_t::key && parsed == "seq")
                ++seq_keys;
            return true;
        };
    // The last argument turns exceptions off; malformed JSON gives a discarded value, neither
    // object nor array, and so ends in none.
    const ordered_json body = ordered_json::parse(text, count_seq, false);
    const ordered_json* seq = nullptr;
    const ordered_json* command = nullptr;
    if (body.is_object() && seq_keys == 1) {
        // On a const object, operator[] requires the key to exist; the count of 1 guarantees it.
        seq = &body["seq"];
        if (auto found = body.find("command"); found != body.end()) command = &*found;
    } else if (body.is_array() && !body.empty()) {
        seq = &body[0];
        if (body.size() > 2) command = &body[2];
    }
    if (seq == nullptr || !seq->is_number_integer()) return std::nullopt;
    // A larger value would not survive the conversion to a signed seq: 9223372036854775808 is one
    // past the maximum, and the answer would name another request.
    if (seq->is_number_unsigned() &&
        seq->get<std::uint64_t>() >
            static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
        return std::nullopt;
    RejectedRequest rejected;
    rejected.seq = seq->get<std::int64_t>();
    if (command != nullptr && command->is_string()) rejected.command = command->get<std::string>();
    return rejected;
}

void write_to_stdout(std::string_view frame) {
    // A closed or broken standard output loses the message; the session carries on.
    while (!frame.empty()) {
        const ssize_t written = ::write(STDOUT_FILENO, frame.data(), frame.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return;
        // One write may take just part of the frame: 60 of 100 bytes leaves 40 for the next turn.
        frame.remove_prefix(static_cast<std::size_t>(written));
    }
}

}  // namespace

DapInput DapInput::from_bytes(std::string bytes) {
    // With no descriptor, fill() reports the end as soon as the given bytes are used up.
    DapInput input(-1);
    input.buffer_ = std::move(bytes);
    return input;
}

bool DapInput::fill() {
    if (fd_ < 0 || failed_) return false;
    // Drops what was consumed so that a long session does not grow the buffer. Positions kept
    // across a refill must therefore be relative to start_, as `scanned` in read_line is.
    if (start_ > 0) {
        buffer_.erase(0, start_);
        start_ = 0;
    }
    char chunk[kBufferBytes];
    for (;;) {
        if (interrupt_fd_ >= 0) {
            // Waits without a timeout, since a plain read could not be woken by the second
            // descriptor.
            pollfd waits[2] = {{fd_, POLLIN, 0}, {interrupt_fd_, POLLIN, 0}};
            const int ready = ::poll(waits, 2, -1);
            if (ready < 0 && errno == EINTR) continue;
            if (ready < 0) {
                failed_ = true;
                return false;
            }
            // Tested before the input is read, so an interruption wins even when input is waiting.
            // It does not set `failed_`, and nothing is read from the descriptor here.
            if (waits[1].revents != 0) return false;  // interrupted: as at the end of input
        }
        const ssize_t got = ::read(fd_, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) continue;
        // An error is remembered and stops further refills; a result of 0 is the plain end and
        // leaves the flag alone.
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
        // Spares a second search of the same bytes: after 8192 bytes without a line feed, the next
        // search starts at the 8193rd.
        scanned = buffer_.size() - start_;
        if (!fill()) {
            // The flag tells a read error from the end of input, where an unfinished last line is
            // still handed out once.
            if (failed_) return std::nullopt;
            std::string rest = buffer_.substr(start_);
            start_ = buffer_.size();
            return rest;
        }
    }
}

void DapInput::close() {
    // Forgets the descriptor without closing it at the system level.
    fd_ = -1;
    buffer_.clear();
    start_ = 0;
}

std::optional<std::string> DapInput::read_exact(std::size_t count) {
    // Nothing is consumed until all the bytes are there; a count of 0 succeeds without reading.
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

std::string quoted_for_log(std::string_view text) {
    std::size_t end = 0;
    while (end < text.size()) {
        const std::size_t next = next_char_boundary(text, end);
        // Cuts between characters: after 199 ASCII bytes, a two-byte character would end at 201,
        // so the quote stops at 199. The limit applies before escaping, which can make the result
        // longer.
        if (next > kQuotedBytes) break;
        end = next;
    }
    std::string out;
    out.reserve(end + 48);
    for (const char c : text.substr(0, end)) {
        // Where char is signed, bytes from 0x80 up are negative and would pass for control
        // characters below.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (byte < 0x20 || byte == 0x7f) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
            out += escaped;
        } else {
            out.push_back(c);
        }
    }
    if (end < text.size()) out += "... (" + std::to_string(text.size()) + " bytes in all)";
    return out;
}

std::optional<DapMessage> read_dap_message(DapInput& input) {
    std::optional<std::uint64_t> length;
    std::optional<std::string> bad_length;  // the last length header that did not parse
    // Tells an end between frames, which is normal, from one that cuts a header short.
    bool in_header = false;
    for (;;) {
        std::optional<std::string> line = input.read_line();
        if (!line) return input_fault(input, "Standard input could not be read");
        // A blank line still carries its line feed here, so an empty string means the end of
        // input.
        if (line->empty()) {
            if (in_header) return input_fault(input, "The input ended inside a message header");
            return std::nullopt;  // the end of input between frames
        }
        if (!is_valid_utf8(*line)) return input_fault(input, "A message header is not UTF-8 text");
        const std::string_view header = trim(*line);
        if (header.empty()) break;
        in_header = true;
        if (!header.starts_with(kLengthPrefix)) continue;
        const std::string_view value = header.substr(kLengthPrefix.size());
        // The last length that parses wins, and a bad one does not cancel it: "x" and then "5"
        // gives 5.
        if (auto parsed = parse_content_length(value))
            length = parsed;
        else
            bad_length = std::string(value);
    }
    if (!length) {
        if (bad_length)
            return input_fault(input, "A message header has a bad Content-Length \"" +
                                          quoted_for_log(*bad_length) + "\"");
        return input_fault(input, "A message header has no \"Content-Length: \" line");
    }
    // Checked before the body is read, so an oversized announcement is never buffered; it also
    // keeps the cast to size_t below from losing bits.
    if (*length > kMaxBodyBytes)
        return input_fault(input, "A message of " + std::to_string(*length) +
                                      " bytes is over the limit of " +
                                      std::to_string(kMaxBodyBytes) + " bytes");
    std::optional<std::string> body = input.read_exact(static_cast<std::size_t>(*length));
    if (!body) return input_fault(input, "The input ended inside a message body");
    // Done after the body is cut out, because the announced length counts the bytes as they were
    // sent.
    const std::string text = sanitize_utf8(*body);
    Result<DapRequest> request = json::read<DapRequest>(text);
    if (request) return DapMessage{std::move(request).value()};
    const std::string why = quoted_for_log(request.error());
    log::raw("[dap] Failed to parse request: " + why + "\n");
    log::raw("[dap] Raw JSON: " + quoted_for_log(text) + "\n");
    std::optional<RejectedRequest> rejected = rejected_request(text);
    // read_dap_request passes this none on, and its callers treat it as the end of the input.
    if (!rejected) return std::nullopt;
    rejected->message = "Invalid request: " + why;
    return DapMessage{std::move(*rejected)};
}

std::optional<DapRequest> read_dap_request(DapInput& input, DapWriter& writer) {
    for (;;) {
        std::optional<DapMessage> message = read_dap_message(input);
        if (!message) return std::nullopt;
        if (auto* request = std::get_if<DapRequest>(&*message)) return std::move(*request);
        const auto& rejected = std::get<RejectedRequest>(*message);
        writer.send_error_response(rejected.seq, rejected.command, rejected.message);
    }
}

DapWriter::DapWriter() : sink_(write_to_stdout) {}

void DapWriter::send_event(std::string_view name, std::optional<ordered_json> body) {
    ordered_json envelope;
    envelope["seq"] = next_seq();
    envelope["type"] = "event";
    envelope["event"] = name;
    // Without a body the key is left out, not sent as null.
    if (body) envelope["body"] = std::move(*body);
    send(envelope);
}

ordered_json DapWriter::response_envelope(std::int64_t request_seq, std::string_view command,
                                          bool success) {
    ordered_json envelope;
    // The frame's own number, separate from the request's: an answer to request 7 may carry seq 12
    // and request_seq 7.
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
    // The length is in bytes, not characters. The body {"seq":1} is announced as "Content-Length:
    // 9", and "é" would add 2.
    frame.append(kLengthPrefix).append(std::to_string(body.size())).append("\r\n\r\n");
    frame.append(body);
    // The frame is complete before the lock is taken and goes out in one sink call, so frames from
    // two threads do not mix. The mutex is not recursive: a sink must not write through the same
    // writer.
    std::lock_guard lock(mutex_);
    sink_(frame);
}

}  // namespace velto::core::dap
