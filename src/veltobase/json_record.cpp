/*
 * Drives nlohmann's SAX parser over the text and turns its events into calls on the innermost open
 * frame. Reader::run starts the parse, SaxHandler wraps each scalar and forwards it to
 * Reader::top, and a nested container is normally pushed as a frame of its own that pops itself on
 * closing. A callback that returns false stops the parse, and the first message stored in error_
 * is the one reported. The record and enumeration bases keep the state that does not depend on
 * field types, such as the keys seen and the field awaiting a value.
 */
#include "veltobase/json_record.hpp"

#include <charconv>
#include <iterator>
#include <nlohmann/json.hpp>

namespace velto::json {
namespace {

// Hands the parser the text byte by byte and remembers the last byte it read, so that faults
// found in the callbacks can name their place.
class TrackingIterator {
  public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = const char&;

    TrackingIterator() = default;
    // All copies share the one last pointer, so the position survives however the parser copies
    // its iterators. Dereferencing updates it; advancing does not.
    TrackingIterator(const char* at, const char** last) : at_(at), last_(last) {}
    reference operator*() const {
        *last_ = at_;
        return *at_;
    }
    TrackingIterator& operator++() {
        ++at_;
        return *this;
    }
    TrackingIterator operator++(int) {
        TrackingIterator before = *this;
        ++at_;
        return before;
    }
    bool operator==(const TrackingIterator& other) const { return at_ == other.at_; }

  private:
    const char* at_ = nullptr;
    const char** last_ = nullptr;
};

// Reads a skipped value to its end: nested containers only move a depth count.
class SkipFrame final : public Frame {
  public:
    bool key(Reader&, std::string&) override { return true; }
    bool scalar(Reader&, Scalar&) override { return true; }
    bool open(Reader&, Container) override {
        ++depth_;
        return true;
    }
    // The opening bracket of the skipped value pushed this frame and is not counted. For [[1],2]
    // the inner array takes the depth to 1 and back to 0, and the outer closing bracket then pops
    // the frame.
    bool close(Reader& r) override {
        if (depth_ == 0) {
            r.pop();
        } else {
            --depth_;
        }
        return true;
    }

  private:
    std::size_t depth_ = 0;
};

// " at line L column C" for the first `consumed` bytes of the text.
std::string place(std::string_view text, std::size_t consumed) {
    // The parser's position may lie past the last byte when the text ends too early.
    consumed = std::min(consumed, text.size());
    std::size_t line = 1;
    std::size_t line_start = 0;
    for (std::size_t i = 0; i < consumed; ++i) {
        if (text[i] == '\n') {
            ++line;
            line_start = i + 1;
        }
    }
    return " at line " + std::to_string(line) + " column " + std::to_string(consumed - line_start);
}

// The parser's own message without its exception tag and position prefix.
std::string parser_message(const std::string& what) {
    std::string_view text = what;
    if (!text.empty() && text.front() == '[') {
        const std::size_t close = text.find("] ");
        if (close != std::string_view::npos) text.remove_prefix(close + 2);
    }
    if (text.starts_with("parse error")) {
        const std::size_t colon = text.find(": ");
        if (colon != std::string_view::npos) text.remove_prefix(colon + 2);
    }
    // The parser's echo of the characters it read runs across token boundaries; the place
    // given after the message says where the fault is.
    std::string out(text);
    const std::size_t echo = out.find("; last read: '");
    if (echo != std::string::npos) {
        const std::size_t expected = out.find("'; expected", echo);
        // Erases through the quote that closes the echo, so "; expected ..." stays in the message.
        // Without an expectation everything from the echo on goes.
        out.erase(echo, expected == std::string::npos ? std::string::npos : expected + 1 - echo);
    }
    return out;
}

std::string float_text(double value) {
    char buffer[64];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    std::string text(buffer, end);
    // Keeps a float distinct from an integer in messages: 2.0 converts to "2" and becomes "2.0".
    // The letters "n" and "i" exempt "inf" and "nan".
    if (text.find_first_of(".eEni") == std::string::npos) text += ".0";
    return text;
}

// Words the choice by count: `a`, then `a` or `b`, then one of `a`, `b`, `c`.
std::string one_of(const Names& names) {
    auto quoted = [](std::string_view name) { return "`" + std::string(name) + "`"; };
    if (names.names.empty()) return "no value";
    if (names.names.size() == 1) return quoted(names.names[0]);
    if (names.names.size() == 2) return quoted(names.names[0]) + " or " + quoted(names.names[1]);
    std::string out = "one of ";
    for (std::size_t i = 0; i < names.names.size(); ++i) {
        if (i) out += ", ";
        out += quoted(names.names[i]);
    }
    return out;
}

}  // namespace

// The parser's callbacks, forwarded to the frame on top of the reader's stack.
class SaxHandler {
  public:
    using json_t = nlohmann::json;
    explicit SaxHandler(Reader& reader) : r_(reader) {}

    bool null() {
        Scalar v;
        return r_.top().scalar(r_, v);
    }
    bool boolean(bool value) {
        Scalar v{.kind = Scalar::Kind::Boolean, .boolean = value};
        return r_.top().scalar(r_, v);
    }
    bool number_integer(json_t::number_integer_t value) {
        Scalar v{.kind = Scalar::Kind::Signed, .signed_value = value};
        return r_.top().scalar(r_, v);
    }
    bool number_unsigned(json_t::number_unsigned_t value) {
        Scalar v{.kind = Scalar::Kind::Unsigned, .unsigned_value = value};
        return r_.top().scalar(r_, v);
    }
    bool number_float(json_t::number_float_t value, const json_t::string_t&) {
        Scalar v{.kind = Scalar::Kind::Float, .float_value = value};
        return r_.top().scalar(r_, v);
    }
    bool string(json_t::string_t& value) {
        // Points at the parser's own string, which a codec may move from; it is valid only during
        // this callback.
        Scalar v{.kind = Scalar::Kind::String, .text = &value};
        return r_.top().scalar(r_, v);
    }
    bool binary(json_t::binary_t&) { return r_.fail("binary data is not JSON"); }
    bool start_object(std::size_t) { return r_.top().open(r_, Container::Object); }
    bool key(json_t::string_t& key) { return r_.top().key(r_, key); }
    bool end_object() { return r_.top().close(r_); }
    bool start_array(std::size_t) { return r_.top().open(r_, Container::Array); }
    bool end_array() { return r_.top().close(r_); }
    bool parse_error(std::size_t position, const std::string&,
                     const nlohmann::detail::exception& ex) {
        // A fault already recorded by a callback is kept, so the parser cannot replace the more
        // specific message.
        if (!r_.error_) r_.error_ = parser_message(ex.what()) + place(r_.text_, position);
        return false;
    }

  private:
    Reader& r_;
};

bool Frame::key(Reader& reader, std::string&) {
    return reader.fail("a key where no key belongs");
}

Reader::Reader(std::string_view text, Frame& root) : text_(text), root_(root) {}

void Reader::push(std::unique_ptr<Frame> frame) {
    stack_.push_back(std::move(frame));
}

// Destroys the frame on top, which is usually the one whose close is running. After this call a
// close must not touch its own members; it may only return.
void Reader::pop() {
    stack_.pop_back();
}

Frame& Reader::top() {
    // With no container open, the root frame receives the top-level value.
    return stack_.empty() ? root_ : *stack_.back();
}

bool Reader::fail(std::string_view message) {
    if (!error_) {
        const std::size_t consumed =
            last_read ? static_cast<std::size_t>(last_read - text_.data()) + 1 : 0;
        error_ = std::string(message) + place(text_, consumed);
    }
    return false;
}

bool Reader::invalid_type(const Scalar& value, std::string_view expected) {
    return fail("invalid type: " + describe_scalar(value) + ", expected " + std::string(expected));
}

bool Reader::invalid_type(Container kind, std::string_view expected) {
    return fail(std::string("invalid type: ") + (kind == Container::Object ? "map" : "sequence") +
                ", expected " + std::string(expected));
}

bool Reader::invalid_value(const Scalar& value, std::string_view expected) {
    return fail("invalid value: " + describe_scalar(value) + ", expected " + std::string(expected));
}

bool Reader::invalid_length(std::size_t length, std::string_view expected) {
    return fail("invalid length " + std::to_string(length) + ", expected " + std::string(expected));
}

// Called when the container has already been opened, so the new frame sees its contents and its
// closing.
bool Reader::skip_open() {
    push(std::make_unique<SkipFrame>());
    return true;
}

std::optional<std::string> Reader::run() {
    SaxHandler handler(*this);
    const char* begin = text_.data();
    try {
        // The outcome is taken from error_, which fail and parse_error fill, rather than from the
        // returned flag. The final true makes any text after the first value a fault.
        nlohmann::json::sax_parse(TrackingIterator(begin, &last_read),
                                  TrackingIterator(begin + text_.size(), &last_read), &handler,
                                  nlohmann::json::input_format_t::json, true);
    } catch (const std::exception& e) {
        // Only allocation can throw here; the text is refused rather than half read.
        if (!error_) error_ = std::string("the text could not be read: ") + e.what();
    }
    return error_;
}

std::string describe_scalar(const Scalar& value) {
    switch (value.kind) {
        case Scalar::Kind::Null:
            return "null";
        case Scalar::Kind::Boolean:
            return value.boolean ? "boolean `true`" : "boolean `false`";
        case Scalar::Kind::Signed:
            return "integer `" + std::to_string(value.signed_value) + "`";
        case Scalar::Kind::Unsigned:
            return "integer `" + std::to_string(value.unsigned_value) + "`";
        case Scalar::Kind::Float:
            return "floating point `" + float_text(value.float_value) + "`";
        case Scalar::Kind::String:
            return "string \"" + *value.text + "\"";
    }
    return "a value";
}

// The returned index is the ordinal that callers cast to the enumeration, so the order of names
// must match its values. The comparison is exact, and on a miss the fault is already recorded.
std::optional<std::size_t> find_name(Reader& r, const Names& names, std::string_view name) {
    for (std::size_t i = 0; i < names.names.size(); ++i)
        if (names.names[i] == name) return i;
    r.fail("unknown variant `" + std::string(name) + "`, expected " + one_of(names));
    return std::nullopt;
}

bool EnumObjectFrameBase::key(Reader& r, std::string& key) {
    // A second key is refused even if it repeats the first one.
    if (named_) return r.invalid_length(2, "a map of one member");
    const auto ordinal = find_name(r, names_, key);
    if (!ordinal) return false;
    // The value is stored before the member's null is seen; if that member turns out to be
    // something else, the whole read fails.
    assign(*ordinal);
    named_ = true;
    return true;
}

bool EnumObjectFrameBase::scalar(Reader& r, Scalar& v) {
    if (v.kind != Scalar::Kind::Null) return r.invalid_type(v, "unit");
    return true;
}

bool EnumObjectFrameBase::open(Reader& r, Container kind) {
    return r.invalid_type(kind, "unit");
}

bool EnumObjectFrameBase::close(Reader& r) {
    // Reached without a key only by an empty object.
    if (!named_) return r.invalid_length(0, "a map of one member");
    r.pop();
    return true;
}

// Consumes the target of the next value. In the object form that is the index take_key left in
// pending_; in the array form it is the running position. kSkip is returned both for an unlisted
// key and on a fault, so callers test ok first.
std::size_t RecordFrameBase::next_field(Reader& r, bool& ok) {
    if (!positional_) {
        const std::size_t index = pending_;
        pending_ = kSkip;
        return index;
    }
    if (position_ >= field_count_) {
        ok = r.invalid_length(position_ + 1, length_expectation());
        return kSkip;
    }
    // The shift stays below 64 because RecordDescription allows at most 64 fields.
    seen_ |= std::uint64_t{1} << position_;
    return position_++;
}

// Listed keys are tracked as bits in seen_, unlisted ones by their text, so a repeat of either
// kind is refused.
bool RecordFrameBase::take_key(Reader& r, std::string& key, std::size_t index) {
    if (index != kSkip) {
        const std::uint64_t bit = std::uint64_t{1} << index;
        if (seen_ & bit) return r.fail("duplicate field `" + key + "`");
        seen_ |= bit;
        pending_ = index;
        return true;
    }
    // The set is allocated at the first unlisted key, so records without any pay nothing for it.
    if (!unknown_keys_) unknown_keys_ = std::make_unique<std::unordered_set<std::string>>();
    if (!unknown_keys_->insert(key).second) return r.fail("duplicate field `" + key + "`");
    pending_ = kSkip;
    return true;
}

// Runs at closing and reports the first required field whose bit is unset. An array names the
// length instead of a key: one element for a record of three fields with the first two required
// gives "invalid length 1", while two elements pass.
bool RecordFrameBase::check_missing(Reader& r, std::span<const std::string_view> keys,
                                    std::span<const Presence> presences) {
    for (std::size_t i = 0; i < field_count_; ++i) {
        if (presences[i] != Presence::Required || (seen_ & (std::uint64_t{1} << i))) continue;
        if (positional_) return r.invalid_length(position_, length_expectation());
        return r.fail("missing field `" + std::string(keys[i]) + "`");
    }
    return true;
}

std::string RecordFrameBase::length_expectation() const {
    return "struct " + std::string(name_) + " with " + std::to_string(field_count_) +
           (field_count_ == 1 ? " element" : " elements");
}

}  // namespace velto::json
