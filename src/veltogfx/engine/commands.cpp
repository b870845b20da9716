// The dispatch with its timing, and the commands that belong to it: Batch, VideoFrame, Shutdown
// and the kinds that change nothing in the engine.
#include "veltogfx/engine/commands.hpp"

#include <algorithm>
#include <array>
#include <cstring>

#include "veltogfx/engine/command_handlers.hpp"
#include "veltogfx/engine/gfx_engine.hpp"

namespace velto::gfx {

using gfxproto::GfxCommand;
using gfxproto::GfxEvent;
using Reply = std::optional<GfxEvent>;

namespace {

// The kind number of each command type, from the command list.
template <typename T>
constexpr std::size_t kKind = GfxCommand::kind_count;
#define VELTO_GFX_KIND_NUMBER(number, Type) \
    template <>                             \
    constexpr std::size_t kKind<gfxproto::Type> = number;
VELTO_GFX_COMMAND_KINDS(VELTO_GFX_KIND_NUMBER)
#undef VELTO_GFX_KIND_NUMBER

// These kinds answer a failure at once, without recording the command's time.
constexpr bool failure_skips_timing(std::size_t kind) {
    return kind == kKind<gfxproto::CreateShader> || kind == kKind<gfxproto::SetSpriteShader> ||
           kind == kKind<gfxproto::UpdateSpriteShaderParams> ||
           kind == kKind<gfxproto::SetLayerShader> ||
           kind == kKind<gfxproto::UpdateLayerShaderParams> || kind == kKind<gfxproto::VideoFrame>;
}
static_assert(kKind<gfxproto::CreateShader> == 48 && kKind<gfxproto::VideoFrame> == 81);

// The kinds that neither draw into a layer nor read one, nor make, resize or drop one: text
// batched before them can wait for its layer's next drawing. (EndFrame draws the frame's queued
// drawings, each of which draws its layer's batch first; a layer with only its batch waiting is
// then shown when the batch is drawn.) Every other kind first draws the batched text, so that it
// lands in program order. A table by kind, since the dispatch asks it for every command.
constexpr std::array<bool, GfxCommand::kind_count> kKeepsTextBatch = [] {
    using namespace gfxproto;
    // clang-format off
    constexpr std::size_t kinds[] = {
        kKind<SetWindowTitle>, kKind<BeginFrame>, kKind<EndFrame>, kKind<SetLayer>, kKind<SetScroll>,
        kKind<EnableSprite>, kKind<DisableSprite>, kKind<SetSprite>, kKind<MoveSprite>,
        kKind<HideSprite>, kKind<ShowSprite>, kKind<SetSpriteTag>, kKind<SetSpriteAlpha>,
        kKind<SpriteStateUpdate>, kKind<SetPalette>, kKind<SetSpriteBehavior>,
        kKind<DeleteSpriteBehavior>, kKind<ClearSpriteBehaviors>, kKind<DefineBehavior>,
        kKind<DefinePattern>, kKind<SetSpritePattern>, kKind<DeleteSpritePattern>,
        kKind<EmitParticle>, kKind<AddBoundary>, kKind<DeleteBoundary>, kKind<ClearBoundaries>,
        kKind<SetMutationBehavior>, kKind<RegisterMutationCoords>, kKind<CreateShader>,
        kKind<SetSpriteShader>, kKind<UpdateSpriteShaderParams>, kKind<SetLayerShader>,
        kKind<UpdateLayerShaderParams>, kKind<LoadFont>, kKind<SetFont>, kKind<EnsureGlyphs>,
        kKind<SetTextColor>, kKind<SetTextWindow>, kKind<ResetTextWindow>, kKind<Locate>,
        kKind<Print>, kKind<PrintAt>, kKind<SetCursor>, kKind<Batch>, kKind<GamepadMapButton>,
        kKind<GamepadResetMappings>, kKind<PhysicalGamepadEnabled>, kKind<GamepadDpadMode>,
        kKind<GamepadSetAlpha>, kKind<GamepadSetButtonEnabled>, kKind<GamepadSetButtonPosition>};
    // clang-format on
    std::array<bool, GfxCommand::kind_count> keeps{};
    for (const std::size_t kind : kinds) keeps[kind] = true;
    return keeps;
}();

constexpr bool keeps_text_batch(std::size_t kind) {
    return kind < kKeepsTextBatch.size() && kKeepsTextBatch[kind];
}
static_assert(keeps_text_batch(kKind<gfxproto::Print>) && !keeps_text_batch(kKind<gfxproto::Cls>));

bool is_error(const Reply& reply) {
    return reply && std::holds_alternative<gfxproto::event::Error>(*reply);
}

}  // namespace

Reply execute_command(GfxEngine& engine, GfxCommand&& command) {
    const std::size_t kind = command.index();
    if (engine.text_batch().any_pending() && !keeps_text_batch(kind)) engine.flush_all_text();
    // The clock is read only when the time is kept.
    const bool timed = Profiler::enabled();
    const Profiler::Clock::time_point start =
        timed ? Profiler::Clock::now() : Profiler::Clock::time_point{};
    const double text_before = engine.text_flush_milliseconds();
    Reply reply = std::visit([&](auto& body) { return command_handlers::run(engine, body); },
                             command.as_variant());
    if (timed && !(failure_skips_timing(kind) && is_error(reply))) {
        // Text the command had drawn first is counted in its own row.
        const double text = engine.text_flush_milliseconds() - text_before;
        engine.profiler().record_operation(
            kind, std::max(0.0, milliseconds_between(start, Profiler::Clock::now()) - text));
    }
    return reply;
}

namespace command_handlers {

namespace {

std::string decimal(unsigned __int128 value) {
    if (value == 0) return "0";
    std::string digits;
    for (; value != 0; value /= 10) digits.push_back(static_cast<char>('0' + int(value % 10)));
    std::reverse(digits.begin(), digits.end());
    return digits;
}

// Writes the frame into the texture; what lies outside the texture is left out.
Status write_video_frame(GfxEngine& engine, TextureHandle target,
                         const gfxproto::VideoFrame& frame) {
    Renderer& renderer = engine.renderer();
    const std::optional<Size> size = renderer.texture_info(target);
    if (!size || (size->width == frame.width && size->height == frame.height))
        return renderer.update_texture(target, frame.data, frame.width * 4);
    const std::uint32_t width = std::min(size->width, frame.width);
    const std::uint32_t height = std::min(size->height, frame.height);
    if (width == 0 || height == 0) return ok_status();
    const std::size_t row = std::size_t{width} * 4;
    if (width == frame.width) {
        return renderer.write_texture_region(target, 0, 0, width, height,
                                             std::span(frame.data.data(), row * height));
    }
    Pixels& rows = engine.scratch_pixels();
    rows.resize(row * height);
    for (std::uint32_t y = 0; y < height; ++y) {
        std::memcpy(rows.data() + row * y, frame.data.data() + std::size_t{frame.width} * 4 * y,
                    row);
    }
    return renderer.write_texture_region(target, 0, 0, width, height, rows);
}

}  // namespace

Reply run(GfxEngine& engine, gfxproto::Batch& batch) {
    Reply first_error;
    for (GfxCommand& member : batch.commands) {
        Reply reply = execute_command(engine, std::move(member));
        if (!reply) continue;
        if (!first_error && is_error(reply)) {
            first_error = std::move(reply);
        } else {
            engine.queue_event(std::move(*reply));
        }
    }
    return first_error;
}

Reply run(GfxEngine& engine, gfxproto::VideoFrame& frame) {
    // In 128 bits no size overflows, so an impossible size is a mismatch like any other.
    const unsigned __int128 expected =
        static_cast<unsigned __int128>(frame.width) * frame.height * 4;
    if (expected != frame.data.size()) {
        return graphics_error_event("VideoFrame", "Video frame data size mismatch: expected " +
                                                      decimal(expected) + " bytes (" +
                                                      std::to_string(frame.width) + "x" +
                                                      std::to_string(frame.height) + "x4), got " +
                                                      std::to_string(frame.data.size()));
    }
    if (frame.layer > 255) return std::nullopt;  // no such layer
    const std::optional<TextureHandle> target =
        engine.draw_target_for(static_cast<LayerId>(frame.layer));
    if (!target) return std::nullopt;
    if (Status written = write_video_frame(engine, *target, frame); !written)
        return graphics_error_event("VideoFrame",
                                    "Failed to update layer texture: " + written.error());
    return std::nullopt;
}

Reply run(GfxEngine& engine, gfxproto::Shutdown&) {
    engine.shutdown();
    return std::nullopt;
}

// Behaviours, patterns, particles, boundaries and mutations run in the interpreter's sprite
// world, which sends the engine the sprite states that result.
#define VELTO_NO_EFFECT(Type)                \
    Reply run(GfxEngine&, gfxproto::Type&) { \
        return std::nullopt;                 \
    }
VELTO_NO_EFFECT(SetSpriteBehavior)
VELTO_NO_EFFECT(DeleteSpriteBehavior)
VELTO_NO_EFFECT(ClearSpriteBehaviors)
VELTO_NO_EFFECT(DefineBehavior)
VELTO_NO_EFFECT(DefinePattern)
VELTO_NO_EFFECT(SetSpritePattern)
VELTO_NO_EFFECT(DeleteSpritePattern)
VELTO_NO_EFFECT(EmitParticle)
VELTO_NO_EFFECT(AddBoundary)
VELTO_NO_EFFECT(DeleteBoundary)
VELTO_NO_EFFECT(ClearBoundaries)
VELTO_NO_EFFECT(SetMutationBehavior)
VELTO_NO_EFFECT(RegisterMutationCoords)
#undef VELTO_NO_EFFECT

}  // namespace command_handlers
}  // namespace velto::gfx
