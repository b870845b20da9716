// ControllerLibrary: what the physical gamepad asks of a game-controller input library. One
// implementation reads SDL2's game controllers (gamepad_sdl/); tests use a scripted one.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "veltobase/result.hpp"

namespace velto::gfx {

// The controller buttons the pads know; `other` stands for every kind without a name
// (triggers, stick presses, the mode button and the rest).
enum class ControllerButton : std::uint8_t {
    south,
    east,
    north,
    west,
    left_shoulder,
    right_shoulder,
    select,
    start,
    dpad_up,
    dpad_down,
    dpad_left,
    dpad_right,
    other,
};

struct ControllerInfo {
    std::uint32_t id = 0;
    std::string name;
    bool connected = false;
};

struct ControllerEvent {
    enum class Kind : std::uint8_t { button_pressed, button_released, disconnected, other };
    std::uint32_t id = 0;
    Kind kind = Kind::other;
    ControllerButton button = ControllerButton::other;
};

// Left stick X, left stick Y, right stick X, right stick Y, each -1..1 with Y positive upward.
using StickAxes = std::array<float, 4>;

class ControllerLibrary {
  public:
    virtual ~ControllerLibrary() = default;
    // The library's name, for log lines.
    [[nodiscard]] virtual std::string_view name() const = 0;
    // Starts the library; the other operations are used only after it succeeded.
    [[nodiscard]] virtual Status create_context() = 0;
    [[nodiscard]] virtual std::vector<ControllerInfo> controllers() = 0;
    // The next pending event, without waiting.
    [[nodiscard]] virtual std::optional<ControllerEvent> next_event() = 0;
    [[nodiscard]] virtual StickAxes axes(std::uint32_t id) = 0;
};

}  // namespace velto::gfx
