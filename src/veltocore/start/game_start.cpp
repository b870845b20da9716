#include "veltocore/start/modes.hpp"

namespace velto::core {

int run_game(const std::string&, const WindowSize&, bool, bool, bool) {
    return report_mode_unavailable("The normal game run");
}

}  // namespace velto::core
