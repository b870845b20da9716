// The splash program as the game start runs it: its Velto BASIC source, the logo it shows as
// "vfs://splash.png" and the values the player sets before it runs. The player's own are built
// into the executable (splash/splash.velto and splash/splash.png); nothing outside it can replace
// them. Tests hand in their own to run a short, broken or failing splash.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace velto::core {

struct SplashProgram {
    std::string_view source;
    std::span<const std::uint8_t> image;
    double duration = 3.0;     // SPLASHDURATION: seconds the splash lasts
    double skip_after = -1.0;  // SPLASHSKIPAFTER: seconds after which a key ends it; < 0: never

    // The program and logo built into the player.
    [[nodiscard]] static SplashProgram embedded();
};

}  // namespace velto::core
