#include "veltocore/start/modes.hpp"

namespace velto::core {

int run_package_command(const std::vector<std::string>&) {
    return report_mode_unavailable("package");
}

}  // namespace velto::core
