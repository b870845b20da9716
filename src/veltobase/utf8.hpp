// UTF-8 well-formedness: every text the player reads as source or game text must pass it.
#pragma once

#include <string_view>

namespace velto {

// False for overlong forms, surrogates, code points above U+10FFFF and cut sequences.
[[nodiscard]] bool is_valid_utf8(std::string_view text);

}  // namespace velto
