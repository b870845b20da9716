/*
 * Builds a Value tree from nlohmann's parsing events. Scalars go straight to add, while an array
 * or object waits on a stack from its start event to its end event and is then added to its parent
 * like a scalar. The value that arrives while the stack is empty becomes the root. A handler that
 * returns false stops the reading, and parse then reports the text left in error_.
 */
#include "veltopackager/json/json_tree.hpp"

#include <nlohmann/json.hpp>

namespace velto::packager::json {
namespace {

constexpr std::size_t kMaxDepth = 64;

// Builds the tree from nlohmann's event reader, which checks the syntax.
class TreeBuilder {
  public:
    using number_integer_t = nlohmann::json::number_integer_t;
    using number_unsigned_t = nlohmann::json::number_unsigned_t;
    using number_float_t = nlohmann::json::number_float_t;
    using string_t = nlohmann::json::string_t;
    using binary_t = nlohmann::json::binary_t;

    bool null() { return add(Value{}); }
    // Only the type is kept: the tree records that a boolean stood here, not which one. Numbers
    // are treated the same way.
    bool boolean(bool) { return add(Value{Value::Type::Boolean, {}, {}, {}}); }
    bool number_integer(number_integer_t) { return number(); }
    bool number_unsigned(number_unsigned_t) { return number(); }
    bool number_float(number_float_t, const string_t&) { return number(); }
    bool string(string_t& text) { return add(Value{Value::Type::String, std::move(text), {}, {}}); }
    // JSON text has no binary values; the event interface demands the handler all the same.
    bool binary(binary_t&) { return false; }
    bool start_object(std::size_t) { return open(Value::Type::Object); }
    bool key(string_t& name) {
        // The name waits until its value is complete, and nested objects put theirs on top. In
        // {"a":{"b":1}} the number takes "b", and the closing inner object takes "a".
        pending_names_.push_back(std::move(name));
        return true;
    }
    bool end_object() { return close(); }
    bool start_array(std::size_t) { return open(Value::Type::Array); }
    bool end_array() { return close(); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::json::exception& error) {
        error_ = error.what();
        // nlohmann's texts begin with "[json.exception.parse_error.101] ".
        if (auto end = error_.find("] "); error_.starts_with("[json.") && end != std::string::npos)
            error_.erase(0, end + 2);
        return false;
    }

    const std::string& error() const { return error_; }
    Value take_root() { return std::move(root_); }

  private:
    bool number() { return add(Value{Value::Type::Number, {}, {}, {}}); }

    bool open(Value::Type type) {
        // Checked before the push, so 64 containers may be open at once and the start of a 65th is
        // refused; a scalar inside the 64th still passes.
        if (open_.size() >= kMaxDepth) {
            error_ = "nesting deeper than " + std::to_string(kMaxDepth) + " levels";
            return false;
        }
        open_.push_back(Value{type, {}, {}, {}});
        return true;
    }

    bool close() {
        // Taken off the stack before add runs, so that add finds the parent on top and not the
        // container itself.
        Value done = std::move(open_.back());
        open_.pop_back();
        return add(std::move(done));
    }

    bool add(Value value) {
        if (open_.empty()) {
            root_ = std::move(value);
            return true;
        }
        Value& parent = open_.back();
        if (parent.type == Value::Type::Array) {
            parent.items.push_back(std::move(value));
        } else {
            parent.members.push_back(Member{std::move(pending_names_.back()), std::move(value)});
            pending_names_.pop_back();
        }
        return true;
    }

    // Containers begun but not yet ended, the innermost last.
    std::vector<Value> open_;
    std::vector<std::string> pending_names_;
    Value root_;
    std::string error_;
};

}  // namespace

Result<Value> parse(std::string_view text) {
    TreeBuilder builder;
    // The fallback text covers a handler that stops the reading without setting an error, as
    // binary does.
    if (!nlohmann::json::sax_parse(text, &builder))
        return make_error(builder.error().empty() ? "invalid JSON" : builder.error());
    return builder.take_root();
}

std::string_view type_name(Value::Type type) {
    switch (type) {
        case Value::Type::Null:
            return "null";
        case Value::Type::Boolean:
            return "a boolean";
        case Value::Type::Number:
            return "a number";
        case Value::Type::String:
            return "a string";
        case Value::Type::Array:
            return "a sequence";
        case Value::Type::Object:
            return "a map";
    }
    // Reached only by a value outside the enumerators.
    return "a value";
}

}  // namespace velto::packager::json
