// The process-wide GPU back-end choice made on the command line (`--gpu`), read by the renderer
// when it creates its device. Absent means the automatic choice.
#pragma once

#include <optional>
#include <string>

namespace velto::gfx {

// backend is one of "dx12", "vulkan", "metal", "gl", or absent for the automatic choice.
void set_gpu_backend(std::optional<std::string> backend);
[[nodiscard]] std::optional<std::string> gpu_backend();

}  // namespace velto::gfx
