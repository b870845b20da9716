// GLSL 450 to SPIR-V through shaderc, linked statically with glslang and SPIRV-Tools: Debian
// ships glslang only as static libraries, and its shared libshaderc.so.1 cannot be opened on its
// own (it lacks SPIRV-Tools' symbols). A module of our own beside the executable could be opened
// on first use instead, but packages carry only the executable and its media libraries; linked,
// the compiler costs every start about 2 ms of CPU (its static initialisers and relocations).
// Each source is compiled once per process; later requests take the cached words.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "veltobase/result.hpp"
#include "veltogfx/gpu/translated_module.hpp"

namespace velto::gfx::gpu::detail::vulkan {

// SPIR-V for Vulkan 1.3, or the compiler's messages. Thread-safe.
[[nodiscard]] Result<std::vector<std::uint32_t>> compile_to_spirv(ShaderStage stage,
                                                                  const std::string& source);

}  // namespace velto::gfx::gpu::detail::vulkan
