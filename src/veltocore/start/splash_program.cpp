/*
 * Wraps the byte arrays built into the executable as a SplashProgram without copying them.
 */
#include "veltocore/start/splash_program.hpp"

namespace velto::embedded {
// Generated from splash/ (component.cmake).
extern const std::span<const std::uint8_t> kSplashSource;
extern const std::span<const std::uint8_t> kSplashPng;
}  // namespace velto::embedded

namespace velto::core {

SplashProgram SplashProgram::embedded() {
    const std::span<const std::uint8_t> source = embedded::kSplashSource;
    // Duration and skip_after keep their defaults, so a key never ends this splash early. The
    // source's length comes from the span, not from a terminating zero.
    return SplashProgram{
        .source = std::string_view(reinterpret_cast<const char*>(source.data()), source.size()),
        .image = embedded::kSplashPng};
}

}  // namespace velto::core
