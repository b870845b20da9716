// How the network clients' messages name a wait they gave up after: whole seconds as seconds
// ("15 seconds", "1 second"), anything else in milliseconds ("300 ms"). Kept within C++17 for
// the WebSocket client's source.
#pragma once

#include <chrono>
#include <string>

namespace velto::core {

[[nodiscard]] inline std::string wait_text(std::chrono::milliseconds wait) {
    const auto count = wait.count();
    if (count % 1000 != 0) return std::to_string(count) + " ms";
    const auto seconds = count / 1000;
    return std::to_string(seconds) + (seconds == 1 ? " second" : " seconds");
}

}  // namespace velto::core
