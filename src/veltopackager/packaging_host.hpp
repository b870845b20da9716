// PackagingHost: what packaging takes from the machine it runs on. Tests make hosts of other
// platforms, with their own folders and HTTP client, to run the branches of other hosts.
#pragma once

#include <atomic>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "veltobase/result.hpp"
#include "veltopackager/extract/extract.hpp"
#include "veltopackager/http/http_client.hpp"
#include "veltopackager/platform.hpp"
#include "veltopackager/settings.hpp"

namespace velto::packager {

struct PackagingHost {
    Platform platform = Platform::Linux;                  // the operating system packaging runs on
    std::shared_ptr<HttpClient> http;                     // never empty
    std::string builds_base_url;                          // the player-builds server
    std::optional<std::filesystem::path> cache_dir;       // the user's cache folder
    std::optional<std::filesystem::path> executable_dir;  // the running player's folder
    char path_separator = '/';     // how paths are written in generated texts
    std::string tool_search_path;  // where codesign and hdiutil are looked for (a PATH value)
    // The documentation pages the macOS README points at.
    std::string apple_notarization_url{kDefaultAppleNotarizationUrl};
    std::string rcodesign_docs_url{kDefaultRcodesignDocsUrl};
    ExtractLimits extract_limits;
    // Set by a signal or the user: packaging ends at its next step and a transfer at once.
    const std::atomic<bool>* interrupted = nullptr;
};

// The operating system this build runs on.
[[nodiscard]] Platform build_platform();

// The folder of the running executable, when it can be found.
[[nodiscard]] std::optional<std::filesystem::path> running_executable_dir();

// This machine, with the settings from the environment and the settings file; `interrupted`
// (may be null) ends packaging early.
[[nodiscard]] Result<PackagingHost> current_packaging_host(
    const EnvironmentLookup& env, const std::atomic<bool>* interrupted = nullptr);

}  // namespace velto::packager
