// The bodies of a builtin family as data: each builtin's name and body, which the registration
// frame binds to the builtin's descriptor. Bodies see the calling context through
// InterpreterContext, so they can run against any context.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "veltocore/value/value.hpp"

namespace velto::core {

class InterpreterContext;

// A body gets the calling thread's context and the evaluated arguments, in call order, exactly
// as many as the parameters unless the builtin is variadic. It may move from the arguments.
using BuiltinFn = Value (*)(InterpreterContext& context, std::span<Value> args);

struct FamilyBuiltin {
    std::string_view name;
    BuiltinFn body = nullptr;
};

// The families of this library, each in registration order.
[[nodiscard]] std::span<const FamilyBuiltin> math_family();
[[nodiscard]] std::span<const FamilyBuiltin> string_family();

// The text of an argument as the builtins read it: a String's own bytes, any other kind's display
// text. Neither copyable nor movable: the view may point into the object.
class ArgText {
  public:
    explicit ArgText(const Value& value) {
        if (value.is_string()) {
            view_ = value.as_text();
        } else {
            value.fmt_display(owned_);
            view_ = owned_;
        }
    }
    ArgText(const ArgText&) = delete;
    ArgText& operator=(const ArgText&) = delete;

    [[nodiscard]] std::string_view view() const noexcept { return view_; }
    operator std::string_view() const noexcept { return view_; }

  private:
    std::string owned_;
    std::string_view view_;
};

}  // namespace velto::core
