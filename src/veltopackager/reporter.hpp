// PackageReporter: how packaging narrates its work. The pipeline calls it from the thread that
// runs it; implementations are shared with their caller and must be safe to call from any thread.
#pragma once

#include <cstdint>
#include <string_view>

namespace velto::packager {

class PackageReporter {
  public:
    virtual ~PackageReporter() = default;
    // A step begins.
    virtual void step(std::string_view text) = 0;
    // Download progress, a whole percentage 0 to 100.
    virtual void progress(std::uint8_t /*percent*/) {}
    // Something was left out or went wrong without stopping the package.
    virtual void warn(std::string_view text) = 0;
    // One platform's package is finished.
    virtual void done(std::string_view text) = 0;
};

}  // namespace velto::packager
