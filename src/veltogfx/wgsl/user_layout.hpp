// What the renderer requires of a user or effect shader beyond valid WGSL: the entry points
// `vs_main` and `fs_main` with the vertex buffer's inputs and one colour output, and group-0
// resources that fit the user shader bind-group layout (all visible to the fragment stage).
#pragma once

#include "veltogfx/wgsl/checked_module.hpp"

namespace velto::gfx::wgsl {

// Throws ValidationFailure.
void check_user_layout(const CheckedModule& module);

}  // namespace velto::gfx::wgsl
