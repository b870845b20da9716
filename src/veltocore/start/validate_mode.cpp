#include "veltocore/start/modes.hpp"

namespace velto::core {

int run_validate_mode(const std::string&) {
    return report_mode_unavailable("--validate");
}

}  // namespace velto::core
