// What the two gamepads share: the mapping from pad button names to keyboard keys that
// GAMEPAD MAP sets, and the key changes a pad queues until the engine's input turn turns them
// into KeyDown and KeyUp events.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velto::gfx {

// Button name -> key text; names compare exactly.
using ButtonMappings = std::map<std::string, std::string, std::less<>>;

struct PadKeyEvent {
    std::string key;
    bool pressed = false;
    bool operator==(const PadKeyEvent&) const = default;
};

// The key mapped to the button, if any.
[[nodiscard]] inline const std::string* mapped_key(const ButtonMappings& mappings,
                                                   std::string_view button) {
    const auto found = mappings.find(button);
    return found == mappings.end() ? nullptr : &found->second;
}

}  // namespace velto::gfx
