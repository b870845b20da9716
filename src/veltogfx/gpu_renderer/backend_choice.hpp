// The GPU back end of the command line's choice (`set_gpu_backend`): the back-end mask of the
// instance, and the window it draws into.
#pragma once

#include <optional>
#include <string>

#include "veltogfx/gpu/types.hpp"

namespace velto::gfx::gpu_renderer {

// "gl" and the automatic choice: OpenGL (on Linux it measured faster than Vulkan on the
// whole-frame benchmark, see the README); "vulkan": Vulkan; "metal": Metal; anything else,
// "dx12" included: Direct3D 12. The last two find no adapter here.
[[nodiscard]] gpu::Backends backend_mask(const std::optional<std::string>& choice);

}  // namespace velto::gfx::gpu_renderer
