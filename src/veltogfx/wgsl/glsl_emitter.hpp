// The checked module as GLSL: one complete shader per entry point, whose `main` calls the
// translated entry function, in GLSL 330 for OpenGL and GLSL 450 for Vulkan, plus the table of
// bindings the devices set.
#pragma once

#include "veltogfx/gpu/translated_module.hpp"
#include "veltogfx/wgsl/checked_module.hpp"

namespace velto::gfx::wgsl {

[[nodiscard]] gpu::TranslatedModule emit_module(const CheckedModule& module);

}  // namespace velto::gfx::wgsl
