// The checked module as GLSL 330: one complete shader per entry point, whose `main` calls the
// translated entry function, plus the table of bindings the device sets after linking.
#pragma once

#include "veltogfx/gpu/translated_module.hpp"
#include "veltogfx/wgsl/checked_module.hpp"

namespace velto::gfx::wgsl {

[[nodiscard]] gpu::TranslatedModule emit_module(const CheckedModule& module);

}  // namespace velto::gfx::wgsl
