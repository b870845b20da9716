// What package_all is asked to build and what it hands back.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "veltopackager/platform.hpp"
#include "veltopackager/reporter.hpp"

namespace velto::packager {

// The options that every generated launcher passes to the player.
struct LauncherOptions {
    std::optional<std::string> window_size;  // "WxH"
    bool fullscreen = false;
    bool debug = false;
    bool no_escape_exit = false;
};

// macOS signing: the code-signing identity.
struct SigningOptions {
    std::string identity;
};

struct PackageOptions {
    std::filesystem::path cart;
    std::string game_name;            // shown to players; the source of the game slug
    std::vector<Platform> platforms;  // in this order; a platform listed twice is built twice
    std::filesystem::path output_dir = ".";
    std::optional<std::filesystem::path> icon;
    std::optional<std::string> veltoplayer_version;  // absent: the latest build
    LauncherOptions launcher;
    std::optional<SigningOptions> signing;
    std::shared_ptr<PackageReporter> reporter;  // may be empty: nothing is reported
    bool use_host_binary = true;  // Windows on a Windows host: copy the running player's files
};

// How a macOS bundle was signed.
enum class BundleSignature { Unsigned, AdHoc, Identity };

struct PackagedOutput {
    std::filesystem::path path;  // the package folder as formed from output_dir
    bool is_signed = false;      // a macOS bundle signed with a named identity
    Platform platform = Platform::Windows;
    BundleSignature signature = BundleSignature::Unsigned;  // of a macOS bundle
    std::string signing_identity;                           // of BundleSignature::Identity
};

struct SkippedPlatform {
    Platform platform = Platform::Windows;
    std::string reason;  // the skip text without its marker
};

struct PackageReport {
    std::vector<PackagedOutput> built;
    std::vector<SkippedPlatform> skipped;
};

}  // namespace velto::packager
