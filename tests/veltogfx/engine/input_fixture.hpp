// Helpers of the input tests: events as their diagnostic texts, so that a mismatch reads well,
// and an engine whose screen is the pad's default layout.
#pragma once

#include <string>
#include <vector>

#include "engine/engine_fixture.hpp"
#include "veltogfx_protocol/gfx_event.hpp"

namespace velto::gfx::test {

inline std::vector<std::string> event_texts(const std::vector<GfxEvent>& events) {
    std::vector<std::string> texts;
    for (const GfxEvent& event : events) texts.push_back(gfxproto::render_event(event));
    return texts;
}

// An 800 x 600 screen: the virtual gamepad's buttons lie where its table puts them.
class PadScreenTest : public EngineTest {
  protected:
    PadScreenTest() {
        EXPECT_TRUE(run(window_command(800, 600, 1, 1)).reply);
        (void)renderer->take_calls();
    }

    void show_pad() { (void)run(gfxproto::VirtualGamepadVisible{true}); }
    void map(std::string button, std::string key) {
        (void)run(gfxproto::GamepadMapButton{std::move(button), std::move(key)});
    }
    // The events of one input turn with these window records.
    std::vector<std::string> turn(std::vector<WindowInputEvent> records) {
        for (WindowInputEvent& record : records) renderer->push_window_event(std::move(record));
        return event_texts(engine->poll_events());
    }
};

// Button centres on the 800 x 600 layout.
inline constexpr std::int32_t kAX = 720, kAY = 444;
inline constexpr std::int32_t kBX = 656, kBY = 546;

}  // namespace velto::gfx::test
