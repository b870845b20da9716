// Failed graphics operations in the mascot's words.
#include "veltobase/unicode_case.hpp"
#include "veltoerror/friendly_texts.hpp"
#include "veltoerror/text_pieces.hpp"

namespace velto::error {

using detail::code;
using detail::contains;

namespace {

// The lower-case name of the GPU layer the renderer runs on; its errors carry it.
constexpr std::string_view kGpuLibraryName = "opengl";

// The first text enclosed in `quote` characters.
std::optional<std::string_view> quoted(std::string_view text, char quote) {
    const std::size_t open = text.find(quote);
    if (open == std::string_view::npos) return std::nullopt;
    const std::size_t close = text.find(quote, open + 1);
    if (close == std::string_view::npos) return std::nullopt;
    return text.substr(open + 1, close - open - 1);
}

// "<before> `name` <after>" with a name, the fallback sentence without one.
std::string with_name(const std::optional<std::string_view>& name, std::string_view before,
                      std::string_view after, std::string_view without) {
    if (!name) return std::string(without);
    return std::string(before) + code(*name) + std::string(after);
}

}  // namespace

std::string friendly_graphics_message(std::string_view operation, std::string_view detail) {
    const std::string op = unicode::to_lower(operation);
    auto name = quoted(detail, '\'');
    if (!name) name = quoted(detail, '"');
    const bool not_found = contains(detail, "not found");

    if (not_found && contains(op, "font"))
        return with_name(name, "I couldn't find a font called ",
                         "! Make sure it's loaded with `LOADFONT` first.",
                         "I couldn't find that font! Make sure it's loaded with `LOADFONT` first.");
    if (contains(detail, "Failed to load font") || contains(detail, "font load"))
        return with_name(name, "I had trouble loading the font ",
                         "! The font file might be corrupted or in an unsupported format.",
                         "I had trouble loading that font! The file might be corrupted or in an "
                         "unsupported format.");
    if (not_found && (contains(op, "texture") || contains(op, "image")))
        return with_name(
            name, "I couldn't find an image called ",
            "! Make sure it's loaded with `LOADIMAGE` first.",
            "I couldn't find that image! Make sure it's loaded with `LOADIMAGE` first.");
    if (contains(detail, "Failed to create texture") || contains(detail, "texture creation"))
        return "I ran into trouble creating a texture! The image might be too large or in an "
               "unsupported format.";
    const std::string lower_detail = unicode::to_lower(detail);
    if (contains(lower_detail, "shader") &&
        (contains(lower_detail, "compile") || contains(lower_detail, "compilation")))
        return with_name(
            name, "There's a problem with your shader ", "! Double-check the SHADER block syntax.",
            "There's a problem with your shader! Double-check the SHADER block syntax.");
    if (contains(op, "shader") && not_found)
        return with_name(name, "I can't find a shader called ",
                         "! Make sure it's defined before using it.",
                         "I can't find that shader! Make sure it's defined before using it.");
    if (contains(op, "layer") && not_found)
        return "I can't find that layer! Make sure it exists before drawing to it.";
    if (contains(op, "sprite") && not_found)
        return "I can't find that sprite! Make sure it's enabled before using it.";
    if (contains(detail, "render") || contains(detail, "draw"))
        return "Something went wrong while rendering! " + std::string(detail);
    if (contains(detail, "GPU") || contains(detail, "WebGPU") || contains(detail, kGpuLibraryName))
        return "The graphics system ran into a problem! This might be a hardware or driver "
               "issue.\n\nDetails: " +
               std::string(detail);
    return "Something went wrong in " + code(operation) + "! " + std::string(detail);
}

}  // namespace velto::error
