// The macOS job. Application bundles are not built yet: the job ends in a skip, which the
// pipeline reports like any other, and the bundle builder takes its place here.
#include "veltopackager/package_error.hpp"
#include "veltopackager/platform/jobs.hpp"

namespace velto::packager {

Result<PackagedOutput> package_macos(const JobContext&) {
    return other_error("SKIP: macOS bundles are not built yet");
}

}  // namespace velto::packager
