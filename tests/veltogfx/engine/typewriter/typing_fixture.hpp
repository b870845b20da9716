// An engine on the software renderer whose typing clock the test sets, with a screen wide enough
// for a line of text, and helpers to read the colours that text runs leave behind.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/input_fixture.hpp"

namespace velto::gfx::test {

// The palette index that text runs in these tests are filled with, so that a run shows.
inline constexpr std::int32_t kBackground = 4;

class TypingTest : public PadScreenTest {
  protected:
    static constexpr std::uint32_t kScreenWidth = 64;
    static constexpr std::uint32_t kScreenHeight = 32;

    TypingTest() {
        EXPECT_TRUE(run(window_command(kScreenWidth, kScreenHeight, 1, 1)).reply);
        engine->typing().set_clock([this] { return now; });
        (void)renderer->take_calls();
    }

    void at_ms(int ms) { now = TypingTime{} + std::chrono::milliseconds(ms); }

    // One rendered frame at that time, and the events it queued.
    std::vector<std::string> frame_at(int ms) {
        at_ms(ms);
        engine->render_frame();
        return event_texts(engine->take_pending_events());
    }

    [[nodiscard]] Rgba palette_colour(std::int32_t index) const {
        const std::uint32_t c = engine->palette().lookup(index);
        return {std::uint8_t(c), std::uint8_t(c >> 8), std::uint8_t(c >> 16),
                std::uint8_t(c >> 24)};
    }

    // How many pixels of row y on layer 0, from the left, show the colour.
    std::uint32_t run_of(Rgba colour, std::uint32_t y) {
        std::uint32_t x = 0;
        while (x < kScreenWidth && front_pixel(0, x, y) == colour) ++x;
        return x;
    }
    std::uint32_t filled_width(std::uint32_t y) { return run_of(palette_colour(kBackground), y); }

    TypingTime now{};
};

}  // namespace velto::gfx::test
