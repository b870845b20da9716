// The offline GLSL check of translated modules, without a GPU: glslangValidator compiles each
// entry point's GLSL 330 and links a vertex with a fragment shader, and compiles each entry
// point's Vulkan GLSL 450 to SPIR-V.
#pragma once

#include <string>

#include "veltogfx/gpu/translated_module.hpp"

namespace velto::gfx::wgsl::test_support {

// Empty when every entry point compiles in both dialects without an error or warning and, if
// the module has a vs_main and an fs_main, their GLSL 330 links; else glslangValidator's output.
[[nodiscard]] std::string offline_glsl_problems(const gpu::TranslatedModule& module);

}  // namespace velto::gfx::wgsl::test_support
