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
            ascii_ = value.text_is_ascii();
        } else {
            value.fmt_display(owned_);
            view_ = owned_;
            ascii_ = is_ascii_text(owned_);
        }
    }
    ArgText(const ArgText&) = delete;
    ArgText& operator=(const ArgText&) = delete;

    [[nodiscard]] std::string_view view() const noexcept { return view_; }
    operator std::string_view() const noexcept { return view_; }
    // Only ASCII bytes: one byte per character.
    [[nodiscard]] bool ascii() const noexcept { return ascii_; }

  private:
    std::string owned_;
    std::string_view view_;
    bool ascii_ = true;
};

}  // namespace velto::core
