// WGSL tokens to the syntax tree, for the subset the translator handles. Syntax outside it is a
// compile error that says it is not supported.
#pragma once

#include <string_view>

#include "veltogfx/wgsl/syntax_tree.hpp"

namespace velto::gfx::wgsl {

// Throws CompileFailure.
[[nodiscard]] Module parse_module(std::string_view name, std::string_view source);

}  // namespace velto::gfx::wgsl
