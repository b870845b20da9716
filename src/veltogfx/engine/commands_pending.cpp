// The commands whose engine side is not built yet, by family. Each changes nothing and answers
// as its kind answers on success, so that a program waiting for the answer goes on; the issue
// that builds a family moves its kinds into a family file of their own.
#include "veltogfx/engine/command_handlers.hpp"

namespace velto::gfx::command_handlers {

#define VELTO_PENDING_SILENT(Type)                                       \
    std::optional<gfxproto::GfxEvent> run(GfxEngine&, gfxproto::Type&) { \
        return std::nullopt;                                             \
    }

// Line input. The host answers a line input from a later event, when its line ends.
VELTO_PENDING_SILENT(StartLineInput)
VELTO_PENDING_SILENT(CancelLineInput)

#undef VELTO_PENDING_SILENT

}  // namespace velto::gfx::command_handlers
