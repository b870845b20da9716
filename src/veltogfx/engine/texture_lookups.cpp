// The texture lookups of single commands: the image a textured polygon samples and the image a
// Cls clears into.
#include "veltobase/log.hpp"
#include "veltogfx/engine/commands.hpp"
#include "veltogfx/engine/gfx_engine.hpp"

namespace velto::gfx {

// Finds the texture for an optional image name; no name or no usable texture gives none. A polygon
// asks for the render target first, which is made from the image's pixels if missing, so it
// samples what was drawn into the image.
std::optional<TextureHandle> polygon_texture(GfxEngine& engine,
                                             const std::optional<std::string>& image) {
    if (!image) return std::nullopt;
    if (const auto target = engine.textures().ensure_render_target(engine.renderer(), *image))
        return target;
    return engine.textures().ensure_sprite_texture(engine.renderer(), *image);
}

std::optional<TextureHandle> cls_target_texture(GfxEngine& engine,
                                                const std::optional<std::string>& image) {
    if (!image) return std::nullopt;
    constexpr std::string_view kTarget = "veltogfx::commands";
    const std::optional<TextureHandle> texture =
        engine.textures().ensure_sprite_texture(engine.renderer(), *image);
    // A missing texture is only logged here; the caller learns of it from the empty result.
    if (!texture) {
        // The debug text below is put together only when that level is on.
        log::warn(kTarget, "CLS TOIMAGE: texture '" + *image + "' not found!");
    } else if (log::enabled(log::Level::debug)) {
        log::record(
            log::Level::debug, kTarget,
            "CLS TOIMAGE: found texture '" + *image + "' -> " + std::to_string(texture->id));
    }
    return texture;
}

}  // namespace velto::gfx
