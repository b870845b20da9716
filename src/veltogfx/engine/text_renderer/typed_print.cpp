/*
 * Moves a finished print job into the queue of the engine's typewriter.
 */
#include "veltogfx/engine/text_renderer/typed_print.hpp"

#include "veltogfx/engine/gfx_engine.hpp"

namespace velto::gfx {

void start_typewriter_job(GfxEngine& engine, TypedPrint job) {
    engine.typing().queue_print(std::move(job));
}

}  // namespace velto::gfx
