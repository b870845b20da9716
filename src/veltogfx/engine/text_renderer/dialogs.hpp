// The engine's two modal dialogs, drawn with the renderer on the main thread: the exit
// confirmation ("Ready to go?") and the login dialog. Each runs its own loop of window input and
// presentation, one pass about every 16 ms, until the user decides, and keeps nothing once it
// returns. The clock is injected so that tests drive the passes (and the cursor's blink) without
// waiting; the window input is the renderer's.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "veltogfx/engine/cursor_blink.hpp"
#include "veltogfx/engine/image_decode.hpp"
#include "veltogfx/engine/text_renderer/font_face.hpp"
#include "veltogfx/graphics_engine.hpp"
#include "veltogfx/renderer/renderer.hpp"

namespace velto::gfx {

// Monotonic time and the wait between passes. `sleep` is called once after every presented
// pass, which makes it the place where a test looks at the frame and feeds the next input.
struct DialogClock {
    using TimePoint = std::chrono::steady_clock::time_point;
    std::function<TimePoint()> now;
    std::function<void(std::chrono::milliseconds)> sleep;
};

// steady_clock and a real sleep.
[[nodiscard]] DialogClock system_dialog_clock();

inline constexpr std::chrono::milliseconds kDialogPass{16};

struct DialogContext {
    Renderer& renderer;
    const FontFace* font;  // "IBM EGA 8x8"; none when it could not be parsed
    ImageDecoder decoder;  // for the exit picture
    std::uint32_t width;   // the logical screen
    std::uint32_t height;
    const DialogClock& clock;
};

// True: exit. Without a window, a screen size or any of its resources it asks
// `Renderer::confirm_dialog` instead; a failed drawing counts as no.
[[nodiscard]] bool run_exit_dialog(const DialogContext& context);

// The typed user name and password, handed over and not kept; none when cancelled, when the
// window is closed or when the dialog cannot be shown.
[[nodiscard]] std::optional<LoginCredentials> run_login_dialog(const DialogContext& context);

// The error screen: the explanation of the error that ended the run, on the whole window, with
// "Press any key to close" under it, until a key, a click, the window's close (true) or a minute.
// Shows nothing without a window, a screen size or the font.
bool run_error_screen(const DialogContext& context, std::string_view text);

// The error screen's lines: the text's paragraphs wrapped at word boundaries to lines of at most
// `columns` characters (a longer word is cut), runs of empty lines folded into one, and the help
// key's line left out (the screen has no help to open).
[[nodiscard]] std::vector<std::string> error_screen_lines(std::string_view text,
                                                          std::size_t columns);

// The exit picture's PNG file, embedded at build time.
[[nodiscard]] std::span<const std::uint8_t> exit_picture_png();

}  // namespace velto::gfx
