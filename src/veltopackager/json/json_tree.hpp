// A strict JSON reader for the packager's two small documents (the player-builds manifest and the
// settings file): exactly one value with nothing but white space after it, object members kept in
// order with repeated names, at most 64 levels deep.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "veltobase/result.hpp"

namespace velto::packager::json {

struct Member;

struct Value {
    enum class Type { Null, Boolean, Number, String, Array, Object };
    Type type = Type::Null;
    std::string text;             // a string's value
    std::vector<Value> items;     // an array's values
    std::vector<Member> members;  // an object's members in document order
};

struct Member {
    std::string name;
    Value value;
};

// Errors are the reader's description of the first fault.
[[nodiscard]] Result<Value> parse(std::string_view text);

// "null", "a boolean", "a number", "a string", "a sequence", "a map".
[[nodiscard]] std::string_view type_name(Value::Type type);

}  // namespace velto::packager::json
