// The lines of a packaging report, shared by the package command and the launcher.
#include "veltopackager/packager.hpp"

namespace velto::packager {

std::string report_line(const PackagedOutput& built) {
    std::string line(display_name(built.platform));
    return line.append(": ").append(built.path.string());
}

std::string report_line(const SkippedPlatform& skipped) {
    std::string line = "skipped ";
    return line.append(display_name(skipped.platform)).append(": ").append(skipped.reason);
}

}  // namespace velto::packager
