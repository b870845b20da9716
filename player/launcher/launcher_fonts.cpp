/*
 * Registers the launcher's fonts in the ImGui atlas, reserves a glyph slot for the package symbol,
 * builds the atlas and paints the symbol into its pixels. The order matters: fonts and slot must
 * be registered before the build, and the slot has a position to paint at only after it.
 */
#include "launcher/launcher_fonts.hpp"

#include <imgui.h>

#include <array>
#include <cstdint>
#include <filesystem>

namespace velto::player {
namespace {

constexpr const char* kSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* kSansBold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
constexpr const char* kMono = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";

// Latin, the punctuation, arrows, shapes and dingbats the texts use (…, —, “”, →, ▶, ✓, ✕, ✗).
// U+FFFD is left out: it is the package symbol's slot.
constexpr std::array<ImWchar, 11> kRanges{0x0020, 0x00FF, 0x2010, 0x2027, 0x2190, 0x21FF,
                                          0x25A0, 0x25FF, 0x2700, 0x27BF, 0};

// Characters above U+FFFF (the 📦 of the Package tab) reach this toolkit build as U+FFFD.
constexpr ImWchar kWideCharacterSlot = 0xFFFD;
constexpr int kSymbolSize = 13;
constexpr float kBodySize = 13.0f;

ImFont* add_font(const char* path, float size) {
    ImGuiIO& io = ImGui::GetIO();
    std::error_code ec;
    // The error_code overload does not throw; a path that cannot be examined counts as missing and
    // takes the fallback, which has the same face for sans, bold and mono.
    if (std::filesystem::exists(path, ec)) {
        ImFontConfig config;
        config.OversampleH = 2;
        // ImGui keeps the pointer to the ranges until the atlas is built, so the array must
        // outlive this call.
        if (ImFont* font = io.Fonts->AddFontFromFileTTF(path, size, &config, kRanges.data()))
            return font;
    }
    ImFontConfig fallback;
    fallback.SizePixels = size;
    return io.Fonts->AddFontDefault(&fallback);
}

// A closed cardboard box seen from the front: a lid band, a tape strip and an outline.
void draw_package_symbol(std::uint8_t* atlas, int atlas_width, int x0, int y0) {
    // Written as one 32-bit value, the lowest byte lands first on a little-endian machine:
    // 0xFF3C8CC4 is stored as C4 8C 3C FF, that is red 196, green 140, blue 60, opaque.
    constexpr std::uint32_t kCardboard = 0xFF3C8CC4;  // ABGR: (196, 140, 60)
    constexpr std::uint32_t kLid = 0xFF2E6FA3;        // (163, 111, 46)
    constexpr std::uint32_t kEdge = 0xFF1D4670;       // (112, 70, 29)
    constexpr std::uint32_t kTape = 0xFFB4E6F0;       // (240, 230, 180)
    for (int y = 0; y < kSymbolSize; ++y) {
        for (int x = 0; x < kSymbolSize; ++x) {
            std::uint32_t colour = 0;
            const bool inside = x >= 1 && x <= 11 && y >= 2 && y <= 12;
            if (inside) {
                // Row 5 is the line between the lid (rows 3 and 4) and the body (rows 6 to 11).
                // Edges win over the tape, so the tape shows in rows 3, 4, 6, 7 and 8.
                const bool edge = x == 1 || x == 11 || y == 2 || y == 12 || y == 5;
                colour = edge ? kEdge : y < 5 ? kLid : kCardboard;
                if ((x == 5 || x == 6 || x == 7) && y < 9 && !edge) colour = kTape;
            }
            auto* pixel = reinterpret_cast<std::uint32_t*>(
                atlas + (static_cast<std::size_t>(y0 + y) * atlas_width + (x0 + x)) * 4);
            *pixel = colour;
        }
    }
}

}  // namespace

LauncherFonts load_launcher_fonts() {
    ImGuiIO& io = ImGui::GetIO();
    LauncherFonts fonts;
    fonts.body = add_font(kSans, kBodySize);
    fonts.heading = add_font(kSansBold, 20.0f);
    fonts.strong = add_font(kSansBold, 13.0f);
    fonts.version = add_font(kSans, 12.0f);
    fonts.badge = add_font(kSans, 11.0f);
    fonts.large = add_font(kSans, 15.0f);
    fonts.small = fonts.badge;
    fonts.mono = add_font(kMono, 13.0f);
    io.FontDefault = fonts.body;

    // The advance is 14, one pixel wider than the picture; the vertical offset is (13 - 13) * 0.5
    // - 1 = -1, one pixel up.
    const int symbol = io.Fonts->AddCustomRectFontGlyph(
        fonts.body, kWideCharacterSlot, kSymbolSize, kSymbolSize, kSymbolSize + 1.0f,
        ImVec2(0.0f, (kBodySize - kSymbolSize) * 0.5f - 1.0f));
    io.Fonts->Build();
    unsigned char* pixels = nullptr;
    int width = 0;
    int height = 0;
    // The atlas owns this buffer, so painting into it changes what the renderer uploads later.
    io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
    if (const ImFontAtlasCustomRect* rect = io.Fonts->GetCustomRectByIndex(symbol);
        rect != nullptr && rect->IsPacked() && pixels != nullptr)
        draw_package_symbol(pixels, width, rect->X, rect->Y);
    return fonts;
}

}  // namespace velto::player
