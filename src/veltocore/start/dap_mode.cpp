#include "veltocore/start/modes.hpp"

namespace velto::core {

int run_dap_mode(const std::string&, const WindowSize&, bool, bool) {
    return report_mode_unavailable("--dap");
}

}  // namespace velto::core
