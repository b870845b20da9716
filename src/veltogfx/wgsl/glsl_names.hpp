// GLSL names for WGSL names. Every user name gets a prefix by kind (values and members "W",
// functions "F", structs "S"), so no user name can be a GLSL keyword or built-in (`in`, `out`,
// `sample`, `texture`, `main`: all lower case), start with "gl_", or meet the translator's own
// lower-case names ("velto_", "vin_", "vary_", "fout_"). A name holding "__", which GLSL
// reserves, is spelled with "_1" for each "_" after a "0" marker, which no WGSL name can start
// with.
#pragma once

#include <string>
#include <string_view>

namespace velto::gfx::wgsl {

[[nodiscard]] std::string glsl_value_name(std::string_view wgsl_name);
[[nodiscard]] std::string glsl_function_name(std::string_view wgsl_name);
[[nodiscard]] std::string glsl_struct_name(std::string_view wgsl_name);

}  // namespace velto::gfx::wgsl
