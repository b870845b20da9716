// The platform jobs of package_all, one per target platform, and the steps they share.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "veltobase/result.hpp"
#include "veltopackager/manifest.hpp"
#include "veltopackager/package_options.hpp"
#include "veltopackager/packaging_host.hpp"

namespace velto::packager {

struct JobContext {
    const PackageOptions& options;
    const VeltoPlayerManifest& manifest;
    const PackagingHost& host;

    [[nodiscard]] PackageReporter* reporter() const { return options.reporter.get(); }
    void step(std::string_view text) const;
    void warn(std::string_view text) const;
    // The icon when one was given and its file exists.
    [[nodiscard]] const std::filesystem::path* existing_icon() const;
    [[nodiscard]] const ExtractLimits& extract_limits() const { return host.extract_limits; }
};

// `Other` "packaging interrupted" once the host's interrupt flag is up.
[[nodiscard]] Status check_interrupted(const PackagingHost& host);

// `Other` naming the build when the player executable is not a regular file where it must be.
[[nodiscard]] Status check_player_executable(const std::filesystem::path& executable,
                                             std::string_view build);

using PlatformJob = Result<PackagedOutput> (*)(const JobContext& job);

[[nodiscard]] Result<PackagedOutput> package_windows(const JobContext& job);
[[nodiscard]] Result<PackagedOutput> package_macos(const JobContext& job);
[[nodiscard]] Result<PackagedOutput> package_linux(const JobContext& job);

// The final name of the cart path, as it is copied into a package; nothing for paths such as
// "/" or "a/.." that end without one.
[[nodiscard]] std::optional<std::string> cart_file_name(const std::filesystem::path& cart);

// The name as one file name: "/", "\" and ":" become "-".
[[nodiscard]] std::string single_file_name(std::string_view name);

// Parts joined onto the output folder as the host writes paths.
[[nodiscard]] std::string host_path_text(const JobContext& job,
                                         std::initializer_list<std::string_view> parts);

// Copies the cart into the folder under its own name.
[[nodiscard]] Result<std::string> copy_cart(const JobContext& job,
                                            const std::filesystem::path& folder);

// The build file of that kind that the manifest lists for the platform, if any.
[[nodiscard]] std::optional<BuildFile> listed_build(const JobContext& job, Platform platform,
                                                    BuildKind kind);

// Downloads the platform's build file into the cache (or finds it there) and returns its path.
[[nodiscard]] Result<std::filesystem::path> fetch_build(const JobContext& job, Platform platform,
                                                        const BuildFile& file,
                                                        std::string_view cache_name);

}  // namespace velto::packager
