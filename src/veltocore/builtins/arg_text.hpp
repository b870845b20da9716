// How builtins read an argument as text: a String's own bytes, any other kind's display text.
#pragma once

#include <string>
#include <string_view>

#include "veltocore/value/value.hpp"

namespace velto::core {

// Neither copyable nor movable: the view may point into the object.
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
