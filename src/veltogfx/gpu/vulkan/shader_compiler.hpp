// GLSL 450 to SPIR-V through shaderc, linked statically with glslang and SPIRV-Tools (Debian
// ships glslang only as static libraries, and its shared libshaderc.so.1 cannot be opened on its
// own: it lacks SPIRV-Tools' symbols). Linked code costs a start nothing until a Vulkan device
// first compiles. Each source is compiled once per process; later requests take the cached words.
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
