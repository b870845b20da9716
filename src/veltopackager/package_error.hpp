// The packager's failures. Each is a velto::Error whose message is the display text that callers
// print: "io: ", "http: ", "json: " or "zip: " before the cause, or an `Other` message as it is.
// A step that cannot be done on this host fails with an `Other` message beginning "SKIP:".
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "veltobase/result.hpp"

namespace velto::packager {

enum class PackageErrorKind { Io, Http, Json, Zip, Other };

[[nodiscard]] Error package_error(PackageErrorKind kind, std::string_view text);

// "io: <what> '<path>': <system text>", for a failed file operation.
[[nodiscard]] Error io_error(std::string_view what, const std::filesystem::path& path,
                             const std::error_code& code);
// "io: <text>", for failures that carry their own text (archive libraries).
[[nodiscard]] Error io_error(std::string_view text);
[[nodiscard]] Error other_error(std::string_view message);

inline constexpr std::string_view kSkipMarker = "SKIP:";

// A skip is an `Other` failure whose message begins with the marker.
[[nodiscard]] bool is_skip(const Error& error);
// The message after the marker, without white space around it.
[[nodiscard]] std::string skip_reason(const Error& error);

}  // namespace velto::packager
