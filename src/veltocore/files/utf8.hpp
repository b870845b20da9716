// UTF-8 well-formedness: what read_text demands of a file before handing it out as text.
#pragma once

#include <string_view>

namespace velto::core {

// False for overlong forms, surrogates, code points above U+10FFFF and cut sequences.
[[nodiscard]] bool is_valid_utf8(std::string_view text);

}  // namespace velto::core
