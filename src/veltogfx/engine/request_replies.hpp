// The replies of the engine's blocking requests that another engine must give in the same words:
// the graphics engine and the null engine (null/) answer uploads, fonts and shaders alike. The
// answers that need only the fonts (no GPU) are made here whole, for both.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "veltogfx/engine/gfx_engine.hpp"
#include "veltogfx/engine/image_decode.hpp"
#include "veltogfx/engine/text_renderer/text_renderer.hpp"

namespace velto::gfx::replies {

// The texts of one kind of upload: LoadTexture or LoadSpriteSheet.
struct UploadTexts {
    std::string_view operation;
    std::string_view failed;  // "Failed to load texture '"
    std::string_view failed_hint;
    std::string_view missing;  // "No image data provided for '"
    std::string_view missing_hint;
};

inline constexpr UploadTexts kTexture{
    "LoadTexture", "Failed to load texture '",
    "Check that the image file is valid and in a supported format (PNG, JPG, GIF, etc.)",
    "No image data provided for '", "Provide image data with LOADIMAGE"};
inline constexpr UploadTexts kSpriteSheet{
    "LoadSpriteSheet", "Failed to load sprite sheet '",
    "Check that the image file is valid and in a supported format",
    "No sprite sheet data provided for '", "Provide sprite sheet data with LOADSPRITESHEET"};

inline GfxEvent upload_failed(const UploadTexts& texts, std::string_view name,
                              std::string_view error) {
    return graphics_error_event(
        texts.operation, std::string(texts.failed) + std::string(name) + "': " + std::string(error),
        texts.failed_hint);
}

inline GfxEvent upload_without_data(const UploadTexts& texts, std::string_view name) {
    return graphics_error_event(
        texts.operation, std::string(texts.missing) + std::string(name) + "'", texts.missing_hint);
}

// The size error of an image the engine would make, or none when it may be made.
inline std::optional<GfxEvent> refuse_image_size(std::string_view operation, std::string_view name,
                                                 std::uint64_t width, std::uint64_t height) {
    const auto refused = oversized_image(width, height);
    if (!refused) return std::nullopt;
    return graphics_error_event(operation,
                                "Failed to create image '" + std::string(name) + "': " + *refused);
}

inline GfxEvent font_load_failed(std::string_view name, std::string_view error) {
    return graphics_error_event(
        "LoadFont", "Failed to load font '" + std::string(name) + "': " + std::string(error),
        "The font file may be corrupted or in an unsupported format");
}

inline GfxEvent font_without_data(std::string_view name) {
    return graphics_error_event("LoadFont", "No font data provided for '" + std::string(name) + "'",
                                "Provide the font data with LOADFONT");
}

inline GfxEvent font_not_found(std::string_view name) {
    return graphics_error_event("SetFont", "Font '" + std::string(name) + "' not found",
                                "Use LOADFONT to load a custom font, or use a built-in font like "
                                "'IBM BIOS' or 'Liberation Mono'");
}

// The answer to LoadFont: the font parsed from its data, or one known by its name; a cache miss
// for a key-only upload of a font not known.
[[nodiscard]] GfxEvent load_font(TextRenderer& text, gfxproto::LoadFont& load);

// SetFont's refusal of a font that is not there (a built-in one is parsed first); none when the
// font may be chosen.
[[nodiscard]] std::optional<GfxEvent> refuse_font(TextRenderer& text, std::string_view name);

// TextToImage's picture, in its font or else the current one: white text on transparent pixels,
// one clear pixel for a text that renders to nothing.
[[nodiscard]] TextImage text_image(TextRenderer& text, const gfxproto::TextToImage& request,
                                   std::string_view current_font);

// The window of CreateTextWindow: 8 x 10 pixel cells, the cell SCREEN TEXT gives the
// interpreter, so every row shows.
[[nodiscard]] Size text_window_size(std::uint32_t columns, std::uint32_t rows);

inline GfxEvent shader_image_missing(std::string_view operation, std::string_view image,
                                     std::string_view parameter) {
    return graphics_error_event(operation,
                                "Image '" + std::string(image) +
                                    "' not found for shader parameter '@" + std::string(parameter) +
                                    "'",
                                "Load the image with LOADIMAGE before using it in a shader");
}

}  // namespace velto::gfx::replies
