// What the renderer requires of a user or effect shader beyond valid WGSL: the entry points
// `vs_main` and `fs_main` with the vertex buffer's inputs and one colour output, and group-0
// resources that fit the user shader bind-group layout (all visible to the fragment stage).
#pragma once

#include <cstdint>

#include "veltogfx/wgsl/checked_module.hpp"

namespace velto::gfx::wgsl {

// The layout's room, which the shader language's checker and compiler also hold programs to:
// the parameters' vectors of four floats after the uniform header, and the image textures at
// bindings kFirstImageBinding onwards.
inline constexpr std::uint32_t kParamVectors = 16;
inline constexpr std::uint32_t kFirstImageBinding = 4;
inline constexpr std::uint32_t kImageBindings = 4;

// Throws ValidationFailure.
void check_user_layout(const CheckedModule& module);

}  // namespace velto::gfx::wgsl
