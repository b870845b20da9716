#include "veltobase/library_on_demand.hpp"

#include <cstdio>
#include <cstdlib>

#include "veltobase/log.hpp"

namespace velto {

void end_without_library(const std::string& file, const std::string& reason) {
    log::raw("Error: VeltoPlayer cannot open " + file + ": " + reason + "\n");
    // Other threads may be running: no static destructors, but what was printed goes out.
    std::fflush(nullptr);
    std::_Exit(1);
}

}  // namespace velto
