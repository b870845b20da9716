/*
 * Caps the thread count through an environment variable, leaving a value that is already present.
 */
#include "veltobase/software_rasteriser.hpp"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <thread>

namespace velto {

std::uint32_t software_rasteriser_threads(std::uint32_t hardware_threads) {
    // Without this case min would return 0 for an unknown count; otherwise 16 gives 4 and 2 stays
    // 2.
    if (hardware_threads == 0) return kSoftwareRasteriserThreads;
    return std::min(hardware_threads, kSoftwareRasteriserThreads);
}

void limit_software_rasteriser_threads() {
    constexpr const char* kVariable = "LP_NUM_THREADS";
    if (std::getenv(kVariable) != nullptr) return;
    const std::string count =
        std::to_string(software_rasteriser_threads(std::thread::hardware_concurrency()));
#ifdef _WIN32
    (void)_putenv_s(kVariable, count.c_str());
#else
    (void)::setenv(kVariable, count.c_str(), 0);
#endif
}

}  // namespace velto
