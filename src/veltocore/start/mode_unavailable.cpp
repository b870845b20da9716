/*
 * Ends a mode this build lacks with one log line and exit code 1.
 */
#include "veltobase/log.hpp"
#include "veltocore/start/modes.hpp"

namespace velto::core {

int report_mode_unavailable(const std::string& mode) {
    log::raw("Error: " + mode + " is not available in this build\n");
    return 1;
}

}  // namespace velto::core
