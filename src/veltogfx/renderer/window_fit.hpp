// How the game's logical screen meets the window: the window size a `create_window` asks for,
// and the fit of the logical screen into the window's physical pixels (uniform scale, centred,
// black bars on the other sides). Never NaN or infinity, whatever the request.
#pragma once

#include <cstdint>

#include "veltogfx/renderer/renderer_types.hpp"

namespace velto::gfx {

inline constexpr Size kDefaultWindowSize{640, 480};

// scale x size per axis, computed in f32 and rounded to nearest, clamped to 1 .. 4,294,967,295.
// A 0 width or height, or a scale that is not finite, asks for no new size: the window keeps
// `current` (a first window has 640 x 480).
[[nodiscard]] Size requested_window_size(std::uint32_t width, std::uint32_t height, float x_scale,
                                         float y_scale, Size current);

struct ViewportFit {
    float x_offset = 0.0f;
    float y_offset = 0.0f;
    float scale = 1.0f;
    float width = 0.0f;  // the scaled screen's size inside the window
    float height = 0.0f;
    bool operator==(const ViewportFit&) const = default;
};

// scale = min(physical / logical) per axis, centred. A logical screen with a 0 side fills the
// window at scale 1 with no offset.
[[nodiscard]] ViewportFit fit_viewport(Size logical, Size physical);

// The scale of `fit_viewport`, alone; 1 when a logical side is 0.
[[nodiscard]] float fit_scale(Size logical, Size physical);

}  // namespace velto::gfx
