// An engine on the software renderer with the built-in fonts and a window of a chosen size, whose
// dialogs run on a fake clock: each pass advances it by the pass's 16 ms and calls the test's
// `on_pass` (pass number, from 1), where the test reads the frame just shown and feeds input.
// A dialog still open after 200 passes is closed, so that a broken test cannot hang.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>

#include "../engine_fixture.hpp"
#include "veltogfx/font_freetype/freetype_fonts.hpp"

namespace velto::gfx::test {

class DialogTest : public ::testing::Test {
  protected:
    void open(std::uint32_t width, std::uint32_t height) {
        auto owned = std::make_unique<SoftwareRenderer>();
        renderer = owned.get();
        engine = std::make_unique<GfxEngine>(
            std::move(owned), sdl_decode_image, nullptr,
            FontBackend{freetype_font_facility(), builtin_font_files()});
        engine->set_dialog_clock({[this] { return now; },
                                  [this](std::chrono::milliseconds wait) {
                                      now += wait;
                                      ++passes;
                                      if (on_pass) on_pass(passes);
                                      if (passes >= 200) push(input::CloseRequested{});
                                  }});
        ASSERT_TRUE(engine->handle_command(window_command(width, height, 1, 1)).reply);
        (void)renderer->take_calls();
    }

    void push(WindowInputEvent event) { renderer->push_window_event(std::move(event)); }
    void key(std::string name) { push(input::KeyDown{std::move(name), 0, 0}); }
    void type(std::string text) { push(input::TextInput{std::move(text)}); }
    void move(std::int32_t x, std::int32_t y) { push(input::MouseMove{x, y}); }
    void click(std::int32_t x, std::int32_t y, std::uint8_t button = 0) {
        push(input::MouseDown{button, x, y});
    }

    // The last frame the dialog showed.
    [[nodiscard]] const PresentedFrame& shown() const {
        EXPECT_FALSE(renderer->frames().empty());
        return renderer->frames().back();
    }
    [[nodiscard]] Rgba shown_pixel(std::int32_t x, std::int32_t y) const {
        return shown().pixel(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y));
    }
    // How many pixels of the rectangle have exactly this colour in the last frame.
    [[nodiscard]] int count(Rgba colour, std::int32_t x, std::int32_t y, std::int32_t width,
                            std::int32_t height) const {
        int found = 0;
        for (std::int32_t row = y; row < y + height; ++row)
            for (std::int32_t column = x; column < x + width; ++column)
                found += shown_pixel(column, row) == colour;
        return found;
    }
    // The rightmost column of the rectangle with a pixel of this colour; -1 when none has one.
    [[nodiscard]] std::int32_t rightmost(Rgba colour, std::int32_t x, std::int32_t y,
                                         std::int32_t width, std::int32_t height) const {
        for (std::int32_t column = x + width - 1; column >= x; --column)
            for (std::int32_t row = y; row < y + height; ++row)
                if (shown_pixel(column, row) == colour) return column;
        return -1;
    }

    // Every texture the dialog made was released again.
    void expect_nothing_left() const {
        std::size_t made = 0;
        std::size_t freed = 0;
        for (const std::string& call : renderer->calls()) {
            const bool success = call.find("-> TextureHandle") != std::string::npos;
            made += success &&
                    (call.rfind("texture_from_pixels", 0) == 0 || call.rfind("clear_rt", 0) == 0);
            freed += call.rfind("free_texture", 0) == 0;
        }
        EXPECT_GT(made, 0u);
        EXPECT_EQ(made, freed);
    }

    SoftwareRenderer* renderer = nullptr;
    std::unique_ptr<GfxEngine> engine;
    DialogClock::TimePoint now{};
    int passes = 0;
    std::function<void(int)> on_pass;
};

// The default font, for dialogs run without an engine, and a clock for dialogs that must not
// open at all.
struct DefaultFont {
    std::ostringstream log;
    TextRenderer fonts =
        register_builtin_fonts(freetype_font_facility(), builtin_font_files(), log);
    const FontFace* face = fonts.font("IBM EGA 8x8");
};

inline DialogClock no_pass_clock() {
    return {[] { return DialogClock::TimePoint{}; },
            [](std::chrono::milliseconds) { ADD_FAILURE() << "no pass expected"; }};
}

inline constexpr Rgba kBlack{0, 0, 0, 255};
inline constexpr Rgba kWhite{255, 255, 255, 255};
inline constexpr Rgba kPanel{40, 40, 50, 255};
inline constexpr Rgba kPanelOutline{100, 100, 120, 255};
inline constexpr Rgba kField{30, 30, 40, 255};
inline constexpr Rgba kFocused{100, 140, 200, 255};
inline constexpr Rgba kUnfocused{80, 80, 100, 255};
inline constexpr Rgba kAccept{60, 120, 60, 255};
inline constexpr Rgba kDecline{120, 60, 60, 255};
inline constexpr Rgba kButton{60, 60, 70, 255};
inline constexpr Rgba kLabel{180, 180, 190, 255};

}  // namespace velto::gfx::test
