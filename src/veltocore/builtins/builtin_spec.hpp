// The builtins of one family as data: name, parameter names as registered (the signature of the
// argument-count error), whether the count goes unchecked, and the body. A family's registrar
// walks its list in order and enters each one into the function table.
#pragma once

#include <array>
#include <cstddef>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include "veltocore/value/value.hpp"

namespace velto::core {

class InterpreterContext;

// A body gets the calling thread's context and the evaluated arguments, in call order, exactly
// as many as the parameters unless the builtin is variadic. It may move from the arguments.
using BuiltinFn = Value (*)(InterpreterContext& context, std::span<Value> args);

struct BuiltinSpec {
    static constexpr std::size_t kMaxParams = 4;

    std::string_view name;
    BuiltinFn body = nullptr;
    std::array<std::string_view, kMaxParams> param_storage{};
    std::size_t param_count = 0;
    bool variadic = false;

    constexpr BuiltinSpec(std::string_view name_, BuiltinFn body_,
                          std::initializer_list<std::string_view> params)
        : name(name_), body(body_), param_count(params.size()) {
        std::size_t i = 0;
        for (std::string_view p : params) param_storage[i++] = p;
    }

    [[nodiscard]] static constexpr BuiltinSpec any_count(std::string_view name_, BuiltinFn body_) {
        BuiltinSpec spec(name_, body_, {});
        spec.variadic = true;
        return spec;
    }

    [[nodiscard]] constexpr std::span<const std::string_view> params() const {
        return {param_storage.data(), param_count};
    }
};

// The families of this library, each in registration order.
[[nodiscard]] std::span<const BuiltinSpec> math_builtins();
[[nodiscard]] std::span<const BuiltinSpec> string_builtins();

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
