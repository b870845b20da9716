// The packager's settings and the user's folders. Each setting comes from its environment
// variable, else from its key in veltoplayer/settings.json in the user's config folder, else its
// default: the builds server's address (VELTOPLAYER_BUILDS_URL, "player_builds_base_url"; the
// neutral default is a reserved name, so an unset address fails with a clear fetch error) and the
// two documentation pages the macOS README points at (VELTOPLAYER_APPLE_NOTARIZATION_URL,
// "apple_notarization_url"; VELTOPLAYER_RCODESIGN_DOCS_URL, "rcodesign_docs_url"), the bounds on
// unpacking a player build (VELTOPLAYER_MAX_EXTRACT_BYTES, "max_extract_bytes";
// VELTOPLAYER_MAX_EXTRACT_RATIO, "max_extract_ratio": times the archive's size) and on waiting for
// the builds server (VELTOPLAYER_CONNECT_TIMEOUT, "connect_timeout_seconds";
// VELTOPLAYER_STALL_TIMEOUT, "stall_timeout_seconds": how long a transfer may go without data).
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "veltobase/result.hpp"

namespace velto::packager {

inline constexpr std::string_view kDefaultBuildsBaseUrl = "https://player-builds.example";
inline constexpr std::string_view kBuildsUrlVariable = "VELTOPLAYER_BUILDS_URL";
// Apple's guide to notarizing macOS software, and the rcodesign documentation.
inline constexpr std::string_view kDefaultAppleNotarizationUrl =
    "https://developer.apple.com/documentation/security/"
    "notarizing-macos-software-before-distribution";
inline constexpr std::string_view kDefaultRcodesignDocsUrl =
    "https://gregoryszorc.com/docs/apple-codesign/stable/";

// The value of an environment variable, absent when it is not set.
using EnvironmentLookup = std::function<std::optional<std::string>(std::string_view name)>;
[[nodiscard]] EnvironmentLookup process_environment();

inline constexpr std::uint64_t kDefaultMaxExtractBytes = std::uint64_t{4} << 30;
inline constexpr std::uint64_t kDefaultMaxExtractRatio = 200;
inline constexpr std::uint64_t kDefaultConnectTimeoutSeconds = 30;
inline constexpr std::uint64_t kDefaultStallTimeoutSeconds = 30;

struct PackagerSettings {
    std::string player_builds_base_url{kDefaultBuildsBaseUrl};
    std::string apple_notarization_url{kDefaultAppleNotarizationUrl};
    std::string rcodesign_docs_url{kDefaultRcodesignDocsUrl};
    std::uint64_t max_extract_bytes = kDefaultMaxExtractBytes;
    std::uint64_t max_extract_ratio = kDefaultMaxExtractRatio;
    std::uint64_t connect_timeout_seconds = kDefaultConnectTimeoutSeconds;
    std::uint64_t stall_timeout_seconds = kDefaultStallTimeoutSeconds;
};

// XDG_CONFIG_HOME (when absolute), else ".config" in the home folder.
[[nodiscard]] std::optional<std::filesystem::path> user_config_dir(const EnvironmentLookup& env);
// XDG_CACHE_HOME (when absolute), else ".cache" in the home folder.
[[nodiscard]] std::optional<std::filesystem::path> user_cache_dir(const EnvironmentLookup& env);

// A settings file that is missing gives the defaults; one that cannot be read is `Io`, one that
// is not a JSON object with the right value types is `Json`. A variable that is set and not
// empty wins over the file; a number variable that is not a whole number of at least 1 is `Other`.
[[nodiscard]] Result<PackagerSettings> load_packager_settings(const EnvironmentLookup& env);

// The settings file's JSON, read by the shared strict record reader: an object; unknown keys are
// ignored, a key given twice is an error.
[[nodiscard]] Result<PackagerSettings> decode_settings(std::string_view json);

// HOME when set and not empty, else the account's home folder.
[[nodiscard]] std::optional<std::filesystem::path> user_home_dir(const EnvironmentLookup& env);

}  // namespace velto::packager
