// The macOS package: an application bundle "<name>.app" with the player taken out of the player
// build, the cart in "Resources", "launch.sh", "Info.plist", the icon and a signature, and a
// README beside it in the output folder. Text files have LF line ends.
#include "veltopackager/file_ops.hpp"
#include "veltopackager/icon/icns_file.hpp"
#include "veltopackager/package_error.hpp"
#include "veltopackager/packager.hpp"
#include "veltopackager/platform/jobs.hpp"
#include "veltopackager/platform/macos_bundle.hpp"
#include "veltopackager/platform/macos_texts.hpp"

namespace velto::packager {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kLf = "\n";

// These folders must exist before the later steps: the cart and icon go into "Resources" and
// launch.sh into "MacOS".
Status make_bundle_folders(const fs::path& bundle) {
    for (std::string_view folder : {"MacOS", "Resources", "Frameworks"})
        VELTO_TRY(create_folders(bundle / "Contents" / folder));
    return ok_status();
}

// A zip is preferred, and the disk image is used only when the manifest lists no zip. A zip that
// fails to download or unpack ends the job with its error; it does not fall back to the image.
Status place_player(const JobContext& job, const fs::path& bundle) {
    const PlatformFiles* files =
        job.manifest.platform_files(platform_info(Platform::Macos).manifest_key);
    if (files == nullptr) return other_error("manifest missing macos-universal entry");
    if (const auto zip = build_file(*files, BuildKind::Zip)) {
        Result<fs::path> archive = fetch_build(job, Platform::Macos, *zip, "veltoplayer.zip");
        if (!archive) return std::move(archive).take_error();
        job.step("Extracting VeltoPlayer.app from zip");
        return place_player_from_zip(job, *archive, bundle);
    }
    if (const auto dmg = build_file(*files, BuildKind::Dmg)) {
        Result<fs::path> image = fetch_build(job, Platform::Macos, *dmg, "veltoplayer.dmg");
        if (!image) return std::move(image).take_error();
        job.step("Extracting VeltoPlayer from DMG");
        return place_player_from_dmg(job, *image, bundle);
    }
    return other_error("manifest macos-universal entry has neither zip nor dmg");
}

// Returns nothing because the icon is optional: a failure becomes a warning and the package is
// still made. The host is checked after the icon, so a run without an icon gives no warning about
// it.
void make_icon(const JobContext& job, const fs::path& resources) {
    const fs::path* icon = job.existing_icon();
    if (icon == nullptr) return;
    if (job.host.platform != Platform::Macos) {
        job.warn("icon skipped: .icns generation requires a macOS host");
        return;
    }
    if (Status made = convert_icon_to_icns(*icon, resources / "AppIcon.icns"); !made)
        job.warn("could not convert icon to .icns: " + made.error());
}

}  // namespace

// The order of steps matters. The player, cart, script, Info.plist and icon all go into the staged
// bundle before it is signed, because a signature covers the contents and a later change would
// break it. Only then is the bundle committed, and the README is written beside it, outside the
// signed contents.
Result<PackagedOutput> package_macos(const JobContext& job) {
    // The bundle keeps the game's own spelling, with only separators and colons replaced: "A/B:
    // Two" gives "A-B- Two.app", where the Linux package uses the slug.
    const fs::path final_bundle =
        job.options.output_dir / (single_file_name(job.options.game_name) + ".app");
    Result<StagedFolder> staged = StagedFolder::create(final_bundle);
    if (!staged) return std::move(staged).take_error();
    const fs::path& bundle = staged->path();
    const fs::path contents = bundle / "Contents";
    VELTO_TRY(make_bundle_folders(bundle));
    VELTO_TRY(place_player(job, bundle));
    Result<std::string> cart = copy_cart(job, contents / "Resources");
    if (!cart) return std::move(cart).take_error();

    const fs::path script = contents / "MacOS" / "launch.sh";
    VELTO_TRY(write_whole_file(
        script,
        join_lines(macos_launch_script(launcher_arguments(job.options.launcher), *cart), kLf)));
    VELTO_TRY(mark_executable(script));
    // The slug keeps the identifier to letters, digits, hyphens and dots: "My Game" gives
    // "com.veltobasic.my-game".
    const std::string bundle_id = "com.veltobasic." + game_slug(job.options.game_name);
    VELTO_TRY(
        write_whole_file(contents / "Info.plist",
                         join_lines(macos_info_plist(job.options.game_name, bundle_id), kLf)));
    make_icon(job, contents / "Resources");
    // Signing works on the staged bundle but is also given the final path, as the two differ until
    // the commit. A bundle left unsigned is a status here and not an error, so packaging goes on.
    Result<SignStatus> status = sign_macos_bundle(job, bundle, final_bundle);
    if (!status) return std::move(status).take_error();
    VELTO_TRY(staged->commit());
    // Needs the signing status, so it cannot run earlier. An error here is returned after the
    // bundle has been committed.
    VELTO_TRY(write_macos_readme(job, final_bundle, *status));
    // The flag is true only for a real signing identity; an ad-hoc signature counts as false, and
    // the signature field set below tells it from an unsigned bundle.
    PackagedOutput output{final_bundle, status->kind == SignStatus::Kind::Identity,
                          Platform::Macos};
    // Only the Identity case fills in signing_identity. There is no default branch, so a compiler
    // can warn when a new kind is not handled.
    switch (status->kind) {
        case SignStatus::Kind::Identity:
            output.signature = BundleSignature::Identity;
            output.signing_identity = status->identity;
            break;
        case SignStatus::Kind::AdHoc:
            output.signature = BundleSignature::AdHoc;
            break;
        case SignStatus::Kind::Unsigned:
            output.signature = BundleSignature::Unsigned;
            break;
    }
    return output;
}

}  // namespace velto::packager
