/*
 * Turns JSON text into a Value in one pass, without building a document tree first. The parser of
 * nlohmann::json sends events to a ValueBuilder, which keeps a stack with one frame for each array
 * or object still open. A finished value goes into the top frame, or becomes the root when the
 * stack is empty; a closing bracket pops its frame and hands the container on in the same way. An
 * event that returns false stops the parse, and the error text stored before that is what the
 * caller receives.
 */
#include "veltocore/builtins/json_reader.hpp"

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace velto::core {
namespace {

std::string line_and_column(std::string_view text, std::size_t offset) {
    offset = std::min(offset, text.size());
    std::size_t line = 1;
    std::size_t line_start = 0;
    for (std::size_t i = 0; i < offset; ++i) {
        if (text[i] == '\n') {
            ++line;
            line_start = i + 1;
        }
    }
    return "line " + std::to_string(line) + ", column " + std::to_string(offset - line_start);
}

// Offset just after the bracket that opens the given nesting level. Only called for text that
// the reader has accepted up to that bracket, so strings are well formed there.
std::size_t offset_of_level(std::string_view text, std::size_t level) {
    std::size_t depth = 0;
    bool in_string = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (in_string) {
            // Skips the escaped character, so that \" does not end the string and the brackets
            // after it are not miscounted.
            if (c == '\\')
                ++i;
            else if (c == '"')
                in_string = false;
        } else if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            if (++depth == level) return i + 1;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return text.size();
}

// Builds values straight from the reader's events. Object members wait in a sorted map until
// the object closes, so a repeated name keeps its last value and members enter the Object in
// ascending byte order of their names.
class ValueBuilder {
  public:
    using json = nlohmann::json;

    explicit ValueBuilder(std::string_view text) : text_(text) {}

    bool null() { return put(Value::from_int(0)); }
    bool boolean(bool value) { return put(Value::from_bool(value)); }
    bool number_integer(json::number_integer_t value) { return put(Value::from_int(value)); }
    // The parser reports non-negative integers here and negative ones to number_integer. Those
    // above INT64_MAX do not fit an Integer: 9223372036854775808 becomes the Float 2^63.
    bool number_unsigned(json::number_unsigned_t value) {
        if (value > static_cast<json::number_unsigned_t>(INT64_MAX))
            return put(Value::from_float(static_cast<double>(value)));
        return put(Value::from_int(static_cast<std::int64_t>(value)));
    }
    bool number_float(json::number_float_t value, const json::string_t&) {
        return put(Value::from_float(value));
    }
    bool string(json::string_t& value) { return put(Value::from_text(value)); }
    bool binary(json::binary_t&) { return false; }  // not produced by the text format

    bool start_object(std::size_t) { return open(true); }
    bool key(json::string_t& name) {
        // The name waits in the object's own frame. A nested container gets a frame of its own, so
        // the name is still there when that container closes and is put.
        stack_.back().key = std::move(name);
        return true;
    }
    bool end_object() {
        Frame frame = std::move(stack_.back());
        // The frame must be off the stack before put runs, or the object would be added to itself
        // instead of to its parent.
        stack_.pop_back();
        Object object = Object::make();
        for (auto& [name, member] : frame.members) object.insert(name, std::move(member));
        return put(Value::from_object(std::move(object)));
    }
    bool start_array(std::size_t) { return open(false); }
    bool end_array() {
        Frame frame = std::move(stack_.back());
        stack_.pop_back();
        return put(
            Value::from_array(ArrayRef::make(Array::from_values(std::move(frame.elements)))));
    }

    bool parse_error(std::size_t position, const std::string&,
                     const nlohmann::detail::exception& error) {
        std::string_view what = error.what();
        // Drop the library's "[json.exception.parse_error.101] " tag.
        if (const std::size_t tag_end = what.find("] "); tag_end != std::string_view::npos)
            what.remove_prefix(tag_end + 2);
        // Syntax errors already carry a line and column from the library. Others, such as a number
        // overflow, do not, so the position is worked out from the text.
        if (what.starts_with("parse error at line"))
            error_ = std::string(what);
        else
            error_ =
                "parse error at " + line_and_column(text_, position) + ": " + std::string(what);
        return false;
    }

    [[nodiscard]] Result<Value> take_result() {
        // The error is tested before the root because both can be set: for "1 2" the root is
        // already 1 when the trailing text is refused.
        if (error_) return make_error(std::move(*error_));
        if (!root_) return make_error("parse error: no JSON value");
        return std::move(*root_);
    }

  private:
    struct Frame {
        bool is_object = false;
        std::vector<Value> elements;
        std::map<std::string, Value, std::less<>> members;
        std::string key;
    };

    bool open(bool is_object) {
        // Counts the container about to open: with 127 frames open, the next bracket would be
        // level 128 and is refused before a frame is pushed.
        if (stack_.size() + 1 >= kJsonNestingLimit) {
            error_ = "parse error at " +
                     line_and_column(text_, offset_of_level(text_, kJsonNestingLimit)) +
                     ": arrays and objects nested " + std::to_string(kJsonNestingLimit) +
                     " levels deep are not allowed";
            return false;
        }
        stack_.push_back(Frame{});
        stack_.back().is_object = is_object;
        return true;
    }

    bool put(Value value) {
        if (stack_.empty()) {
            root_ = std::move(value);
        } else if (Frame& top = stack_.back(); top.is_object) {
            top.members.insert_or_assign(std::move(top.key), std::move(value));
        } else {
            top.elements.push_back(std::move(value));
        }
        return true;
    }

    std::string_view text_;
    std::vector<Frame> stack_;
    std::optional<Value> root_;
    std::optional<std::string> error_;
};

}  // namespace

Result<Value> json_to_value_of_string(std::string_view text) {
    ValueBuilder builder(text);
    // The returned bool is not needed, since each failing event that can occur in text leaves its
    // message in the builder.
    nlohmann::json::sax_parse(text.begin(), text.end(), &builder,
                              nlohmann::json::input_format_t::json,
                              /*strict=*/true, /*ignore_comments=*/false);
    return builder.take_result();
}

}  // namespace velto::core
