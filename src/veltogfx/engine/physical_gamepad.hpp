// PhysicalGamepad: the player's game controllers, read through a ControllerLibrary once per input
// turn while enabled. Mapped buttons (and the left stick's directions) queue key presses and
// releases like the on-screen pad's; the four stick axes are kept for GamepadAxis events.
// Connection changes reach only the log. Owned by GfxEngine; main thread only.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "veltogfx/engine/controller_library.hpp"
#include "veltogfx/engine/gamepad_keys.hpp"

namespace velto::gfx {

class PhysicalGamepad {
  public:
    // Without a library every enabling fails to start one, as a library that cannot start.
    explicit PhysicalGamepad(std::unique_ptr<ControllerLibrary> library);

    // The first enabling starts the library; a failed start is tried again at the next.
    // Disabling keeps what is held and queues nothing.
    void set_enabled(bool enabled);
    void map_button(std::string button, std::string key) {
        mappings_.insert_or_assign(std::move(button), std::move(key));
    }
    void reset_mappings() { mappings_.clear(); }
    // Reads the controllers' events and sticks; nothing while disabled.
    void poll();
    [[nodiscard]] std::vector<PadKeyEvent> take_key_events();

    [[nodiscard]] bool enabled() const { return enabled_; }
    [[nodiscard]] const StickAxes& axes() const { return axes_; }

  private:
    // Named buttons and directions as bits in ControllerButton order.
    using ButtonBits = std::uint16_t;

    void button_pressed(ControllerButton button);
    void button_released(ControllerButton button);
    void queue_if_mapped(ControllerButton button, bool pressed);

    std::unique_ptr<ControllerLibrary> library_;
    bool context_ = false;
    std::map<std::uint32_t, ButtonBits> pad_buttons_;
    std::vector<PadKeyEvent> key_events_;
    ButtonMappings mappings_;
    ButtonBits held_ = 0;
    ButtonBits stick_dirs_ = 0;
    StickAxes axes_{};
    bool enabled_ = false;
};

}  // namespace velto::gfx
