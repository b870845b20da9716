// A print that types its text out over time: everything the typewriter needs to draw it later,
// with the colours still as palette indices.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "veltogfx/engine/layer_manager.hpp"
#include "veltogfx/engine/text_renderer/text_state.hpp"

namespace velto::gfx {

class GfxEngine;

struct TypedPrint {
    std::string text;
    std::string font_name;
    float font_size = 0;
    float width_factor = 0;
    float line_height_factor = 0;
    std::int32_t foreground = 0;  // palette index
    std::optional<std::int32_t> background;
    TextWindow window;
    std::int32_t origin_x = 0;
    std::int32_t origin_y = 0;
    std::int32_t x = 0;  // the pen at the start
    std::int32_t y = 0;
    std::uint32_t rate = 0;
    bool word_wrap = false;
    bool newline = true;
    LayerId layer = 0;
};

// Hands the job to the typewriter, which types it out from the next frame on.
void start_typewriter_job(GfxEngine& engine, TypedPrint job);

}  // namespace velto::gfx
