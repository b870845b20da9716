#include "veltogfx/engine/text_renderer/typed_print.hpp"

#include "veltogfx/engine/gfx_engine.hpp"
#include "veltogfx/engine/text_renderer/text_draw.hpp"

namespace velto::gfx {

void start_typewriter_job(GfxEngine& engine, TypedPrint job) {
    const std::uint32_t foreground = resolve_text_color(engine, job.foreground);
    const std::optional<std::uint32_t> background = resolve_text_background(engine, job.background);
    print_text_now(engine, job.layer, std::move(job.text), std::move(job.font_name), job.font_size,
                   foreground, background, job.window, job.x, job.y, job.origin_x, job.origin_y,
                   job.word_wrap);
}

}  // namespace velto::gfx
