// The commands whose engine side is not built yet, by family. Each changes nothing and answers
// as its kind answers on success, so that a program waiting for the answer goes on; the issue
// that builds a family moves its kinds into a family file of their own.
#include "veltogfx/engine/command_handlers.hpp"

namespace velto::gfx::command_handlers {

namespace {
namespace ev = gfxproto::event;
}

#define VELTO_PENDING_SILENT(Type)                                       \
    std::optional<gfxproto::GfxEvent> run(GfxEngine&, gfxproto::Type&) { \
        return std::nullopt;                                             \
    }
#define VELTO_PENDING_LOADED(Type, name_field)                                                \
    std::optional<gfxproto::GfxEvent> run(GfxEngine&, gfxproto::Type& command) {              \
        return ev::ResourceLoaded{std::move(command.name_field), std::nullopt, std::nullopt}; \
    }
#define VELTO_PENDING_ANSWER(Type, Answer)                               \
    std::optional<gfxproto::GfxEvent> run(GfxEngine&, gfxproto::Type&) { \
        return ev::Answer{};                                             \
    }

// Fonts and text.
VELTO_PENDING_LOADED(LoadFont, name)
VELTO_PENDING_ANSWER(SetFont, Ready)
VELTO_PENDING_ANSWER(EnsureGlyphs, Ready)
VELTO_PENDING_SILENT(SetTextColor)
VELTO_PENDING_SILENT(SetTextWindow)
VELTO_PENDING_SILENT(ResetTextWindow)
VELTO_PENDING_SILENT(Locate)
VELTO_PENDING_SILENT(Print)
VELTO_PENDING_SILENT(PrintAt)
VELTO_PENDING_SILENT(SetCursor)

#undef VELTO_PENDING_SILENT
#undef VELTO_PENDING_LOADED
#undef VELTO_PENDING_ANSWER

}  // namespace velto::gfx::command_handlers
