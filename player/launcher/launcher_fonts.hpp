// The launcher's fonts: DejaVu Sans at the sizes the window uses, bold for headings and strong
// text, DejaVu Sans Mono for log lines; the toolkit's own font where a file is missing. The
// package symbol of the Package tab, which this toolkit build cannot take from a font (it lies
// beyond U+FFFF), is a small picture of our own drawn into the font atlas.
#pragma once

struct ImFont;

namespace velto::player {

struct LauncherFonts {
    ImFont* body = nullptr;     // 13 px, the default
    ImFont* heading = nullptr;  // 20 px bold: "VeltoPlayer"
    ImFont* strong = nullptr;   // 13 px bold
    ImFont* version = nullptr;  // 12 px
    ImFont* badge = nullptr;    // 11 px
    ImFont* large = nullptr;    // 15 px: the Launch and Package buttons
    ImFont* small = nullptr;    // 11 px: notes
    ImFont* mono = nullptr;     // 13 px monospace
};

// Adds the fonts to the current ImGui context's atlas and builds it; call before the renderer
// uploads the atlas.
[[nodiscard]] LauncherFonts load_launcher_fonts();

}  // namespace velto::player
