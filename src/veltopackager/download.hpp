// The download cache of player builds: one folder per manifest version and platform in the user's
// cache folder, and the download of a build into it. A download is written beside its place as
// "<file>.part", checked against its stated length and the manifest's digest, then renamed, so a
// broken download is never taken for a cached build.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "veltobase/result.hpp"
#include "veltopackager/http/http_client.hpp"
#include "veltopackager/platform.hpp"
#include "veltopackager/reporter.hpp"

namespace velto::packager {

// <cache>/veltoplayer/player-cache/<version>/<platform>, created with its parents. Without a
// cache folder: `Other` "could not determine platform cache directory".
[[nodiscard]] Result<std::filesystem::path> player_cache_dir(
    const std::optional<std::filesystem::path>& cache_root, std::string_view version,
    Platform platform);

[[nodiscard]] Result<std::filesystem::path> cache_file_path(
    const std::optional<std::filesystem::path>& cache_root, std::string_view version,
    Platform platform, std::string_view file_name);

// Makes `cache_file` hold the build at `address`: a non-empty cached file is used as it is when
// its digest matches `sha256` (if given); one that does not match is removed with a warning and
// downloaded again. A download is checked the same way and fails "checksum mismatch for
// <address>"; a failed or interrupted download leaves no part file behind.
[[nodiscard]] Status download_player(HttpClient& http, const std::string& address,
                                     const std::filesystem::path& cache_file,
                                     const std::optional<std::string>& sha256,
                                     PackageReporter* reporter);

}  // namespace velto::packager
