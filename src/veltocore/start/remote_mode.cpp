#include "veltocore/start/modes.hpp"

namespace velto::core {

int run_remote_mode(const PlayerOptions&) {
    return report_mode_unavailable("--remote");
}

}  // namespace velto::core
