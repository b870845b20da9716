// The error texts renderers answer with, in one place so that every renderer uses the same words.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace velto::gfx::errors {

// These constants view string literals, which live as long as the program, so they may be kept or
// passed on without a copy.
inline constexpr std::string_view kTextureNotFound = "Texture not found";
inline constexpr std::string_view kSubRegionTextureNotFound =
    "Texture not found for sub-region write";
inline constexpr std::string_view kQueueNotInitialized = "Queue not initialized";
inline constexpr std::string_view kBlitSourceNotFound = "blit: source texture not found";
inline constexpr std::string_view kBlitDestinationNotFound = "blit: destination texture not found";
inline constexpr std::string_view kZeroSizeCopy = "Cannot copy zero-size region";
inline constexpr std::string_view kCopySourceNotFound = "Source texture not found";
inline constexpr std::string_view kTargetNotFound = "Target texture not found";
inline constexpr std::string_view kGpuNotInitialized = "GPU not initialized";
inline constexpr std::string_view kRenderFormatNotSet = "Render format not set";
// `take_captured_frame` asks for the next frame while handing over the last one, so the first call
// has nothing to return.
inline constexpr std::string_view kNoCapturedFrame =
    "No captured frame available yet (first frame)";

// The copy into a `std::string` allows the `+`, and the result no longer depends on the storage
// behind `name`.
[[nodiscard]] inline std::string shader_not_found(std::string_view name) {
    return "Shader '" + std::string(name) + "' not found";
}
[[nodiscard]] inline std::string sprite_has_no_shader(std::uint16_t sprite) {
    return "Sprite " + std::to_string(sprite) + " has no shader";
}
// `std::to_string` widens the 8-bit number to an integer, so layer 7 reads "Layer 7 has no shader"
// and not a control character.
[[nodiscard]] inline std::string layer_has_no_shader(std::uint8_t layer) {
    return "Layer " + std::to_string(layer) + " has no shader";
}

}  // namespace velto::gfx::errors
