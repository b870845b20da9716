// The thread count of Mesa's software rasterisers (llvmpipe for OpenGL, lavapipe for Vulkan),
// the devices of machines without a usable GPU. They start one rendering thread per hardware
// thread; the player's frames are small (a 640 x 480 screen is 80 of their 64 x 64 tiles) and
// held to 60 a second, so most of those threads only add wake-ups and cache traffic to every
// frame. `limit_software_rasteriser_threads` caps them, once, before any thread or device
// exists; a count the user set (LP_NUM_THREADS) stands.
#pragma once

#include <cstdint>

namespace velto {

// Rendering threads of a software rasteriser the player starts, at most.
inline constexpr std::uint32_t kSoftwareRasteriserThreads = 4;

// The count to use on a machine of `hardware_threads` (0 when unknown).
[[nodiscard]] std::uint32_t software_rasteriser_threads(std::uint32_t hardware_threads);

// Sets LP_NUM_THREADS for this process unless it is set. Call at the start of main: the
// environment must not change while other threads may read it.
void limit_software_rasteriser_threads();

}  // namespace velto
