// Small text helpers of the packager: trimming, ASCII case, control characters.
#pragma once

#include <string>
#include <string_view>

namespace velto::packager {

// Without the white space (ASCII and Unicode) around it.
[[nodiscard]] std::string_view trim_white(std::string_view text);

// True when the UTF-8 text holds a C0 or C1 control character or DEL.
[[nodiscard]] bool has_control_character(std::string_view text);

}  // namespace velto::packager
