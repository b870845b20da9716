// The offline GLSL 330 check of translated modules: glslangValidator compiles each entry point
// and links a vertex with a fragment shader, without a GL context.
#pragma once

#include <string>

#include "veltogfx/gpu/translated_module.hpp"

namespace velto::gfx::wgsl::test_support {

// Empty when every entry point compiles without an error or warning and, if the module has a
// vs_main and an fs_main, they link; else glslangValidator's output.
[[nodiscard]] std::string offline_glsl_problems(const gpu::TranslatedModule& module);

}  // namespace velto::gfx::wgsl::test_support
