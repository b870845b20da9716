// WGSL source text to tokens: comments (line and nested block) dropped, literals read and
// range-checked, characters outside WGSL reported where they stand.
#pragma once

#include <string_view>
#include <vector>

#include "veltogfx/wgsl/token.hpp"

namespace velto::gfx::wgsl {

// The tokens of the whole source, ending with one `end` token. Throws CompileFailure.
[[nodiscard]] std::vector<Token> tokenize(std::string_view source);

}  // namespace velto::gfx::wgsl
