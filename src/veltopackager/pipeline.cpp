/*
 * Takes a packaging request from its first checks to a report. package_all refuses bad input
 * before it fetches the manifest, then hands the options, manifest and host to one job per
 * requested platform, in the order they were asked for. A finished package goes into the built
 * list and a skip error into the skipped list, while another error ends the run. game_slug and
 * launcher_arguments turn options into the text that jobs use for file names, launchers and
 * READMEs.
 */
#include <array>
#include <system_error>

#include "veltopackager/file_ops.hpp"
#include "veltopackager/package_error.hpp"
#include "veltopackager/packager.hpp"
#include "veltopackager/platform/jobs.hpp"
#include "veltopackager/text_util.hpp"

namespace velto::packager {

namespace fs = std::filesystem;

namespace {

// In the order of Platform.
constexpr std::array<PlatformJob, 3> kPlatformJobs{package_windows, package_macos, package_linux};

// The cart's name goes into launcher scripts between double quotes; these characters would end
// the quotes or be expanded there by cmd or bash.
constexpr std::string_view kUnsafeInScripts = "\"$`%!^&|<>\\";

Status check_names(const PackageOptions& options) {
    // A path without a file name, such as "a/..", passes here; copy_cart turns it down later.
    if (const auto cart = cart_file_name(options.cart)) {
        if (cart->find_first_of(kUnsafeInScripts) != std::string::npos ||
            has_control_character(*cart))
            return other_error("veltocart file name '" + *cart +
                               "' is not safe in a launcher script; rename the file");
    }
    // A line break in the name would split the Name line of the Linux desktop entry.
    if (has_control_character(options.game_name))
        return other_error("game name '" + options.game_name +
                           "' is not safe in a launcher script; choose another name");
    return ok_status();
}

}  // namespace

std::string game_slug(std::string_view name) {
    std::string slug;
    bool gap = false;
    for (char c : name) {
        const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        const bool digit = c >= '0' && c <= '9';
        if (!letter && !digit) {
            // The hyphen is held back until the next letter or digit, so a run of other characters
            // gives one hyphen and neither end gets one: " My  Game! 2!" becomes "my-game-2".
            // Bytes outside ASCII count as gaps too.
            gap = !slug.empty();
            continue;
        }
        if (gap) slug.push_back('-');
        gap = false;
        slug.push_back(letter && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
    }
    return slug.empty() ? "game" : slug;
}

std::string launcher_arguments(const LauncherOptions& launcher) {
    std::string text;
    auto add = [&text](std::string_view argument) {
        if (!text.empty()) text.push_back(' ');
        text.append(argument);
    };
    if (launcher.window_size) add("--window-size " + *launcher.window_size);
    if (launcher.fullscreen) add("--fullscreen");
    if (launcher.debug) add("--debug");
    if (launcher.no_escape_exit) add("--no-escape-exit");
    return text;
}

Result<PackageReport> package_all(const PackageOptions& options, const PackagingHost& host) {
    std::error_code code;
    // With the error_code form a path that cannot be examined does not throw; it counts as not
    // found.
    if (!fs::exists(options.cart, code))
        return other_error("veltocart not found: " + options.cart.string());
    if (options.platforms.empty()) return other_error("no target platforms specified");
    VELTO_TRY(check_names(options));
    VELTO_TRY(create_folders(options.output_dir));
    Result<VeltoPlayerManifest> manifest =
        fetch_manifest(*host.http, host.builds_base_url, options.veltoplayer_version);
    if (!manifest) return std::move(manifest).take_error();

    // The context holds only references, so the options, manifest and host must outlive it.
    const JobContext job{options, *manifest, host};
    PackageReport report;
    for (Platform platform : options.platforms) {
        const std::string name(display_name(platform));
        VELTO_TRY(check_interrupted(host));
        job.step("Packaging for " + name);
        // The enum value is the index, with no bounds check: Macos is 1 and picks package_macos.
        Result<PackagedOutput> output = kPlatformJobs[static_cast<std::size_t>(platform)](job);
        if (output) {
            if (PackageReporter* reporter = job.reporter()) reporter->done(name + " package ready");
            report.built.push_back(std::move(output).value());
            continue;
        }
        Error error = std::move(output).take_error();
        // Returning here drops the report, including the platforms already built in this loop.
        if (!is_skip(error)) return error;
        SkippedPlatform skipped{platform, skip_reason(error)};
        job.warn("skipped " + name + ": " + skipped.reason);
        report.skipped.push_back(std::move(skipped));
    }
    return report;
}

}  // namespace velto::packager
