// Taking the player out of the macOS player build: the executable and the frameworks of
// VeltoPlayer.app, copied with their symbolic links (SDL2.framework/Versions/Current is a link to
// A, and codesign and dyld rely on it).
#include <system_error>

#include "veltopackager/external_tool.hpp"
#include "veltopackager/extract/entry_path.hpp"
#include "veltopackager/extract/extract.hpp"
#include "veltopackager/file_ops.hpp"
#include "veltopackager/package_error.hpp"
#include "veltopackager/platform/macos_bundle.hpp"

namespace velto::packager {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kPlayerApp = "VeltoPlayer.app";

constexpr std::string_view kZipNeedsUnixHost =
    "SKIP: packaging macOS bundles requires a Unix host. macOS frameworks contain symlinks "
    "(SDL2.framework/Versions/Current → A) that codesign and dyld both depend on, and Windows "
    "can't create them without Developer Mode / admin. Package macOS bundles from Linux or macOS "
    "instead.";
constexpr std::string_view kDmgNeedsMacosHost =
    "SKIP: packaging for macOS requires a macOS host (DMG mounting uses hdiutil)";

std::string exit_text(int status) {
    return "exited with code " + std::to_string(status);
}

Status verify_player_signature(const JobContext& job, const fs::path& app) {
    const std::optional<fs::path> codesign = find_codesign(job.host);
    if (!codesign) return ok_status();  // nothing will be signed either
    Result<int> verified = run_tool(*codesign, {"--verify", "--strict", "--deep", app.string()});
    if (!verified) return std::move(verified).take_error();
    if (*verified != 0) return other_error("downloaded player build failed signature verification");
    return ok_status();
}

// A link is copied as it is only when it cannot lead out of the player's bundle: by its text
// (relative, never climbing above the bundle) and by what it resolves to in the build.
bool link_stays_inside(const fs::path& app, const fs::path& real_app, const fs::path& relative,
                       const fs::path& target) {
    if (!link_target_is_enclosed(relative, target.string())) return false;
    std::error_code code;
    const fs::path real = fs::weakly_canonical(app / relative, code);
    return !code && is_within(real, real_app);
}

Status copy_entry(const fs::path& app, const fs::path& real_app, const fs::path& relative,
                  fs::file_type type, const fs::path& bundle) {
    const fs::path from = app / relative;
    const fs::path to = bundle / relative;
    std::error_code code;
    switch (type) {
        case fs::file_type::directory:
            return create_folders(to);
        case fs::file_type::regular:
            return copy_file_replacing(from, to);
        case fs::file_type::symlink: {
            const fs::path target = fs::read_symlink(from, code);
            if (code) return io_error("cannot read link", from, code);
            if (!link_stays_inside(app, real_app, relative, target))
                return other_error("downloaded player build has a link leading outside " +
                                   std::string(kPlayerApp) + ": " + relative.string());
            fs::create_symlink(target, to, code);
            if (code) return io_error("cannot create link", to, code);
            return ok_status();
        }
        default:
            return ok_status();  // devices, FIFOs and sockets have no place in a bundle
    }
}

// "Contents/Frameworks" of the player's bundle, file by file, links as links.
Status copy_frameworks(const fs::path& app, const fs::path& bundle) {
    const fs::path frameworks = app / "Contents" / "Frameworks";
    std::error_code code;
    const fs::file_status status = fs::symlink_status(frameworks, code);
    if (!fs::exists(status)) return ok_status();
    if (!fs::is_directory(status))
        return other_error(std::string(kPlayerApp) +
                           " in the player build has no Frameworks folder");
    const fs::path real_app = fs::canonical(app, code);
    if (code) return io_error("cannot resolve", app, code);
    fs::recursive_directory_iterator it(frameworks, code);
    if (code) return io_error("cannot list", frameworks, code);
    for (const fs::recursive_directory_iterator end; it != end; it.increment(code)) {
        if (code) return io_error("cannot list", frameworks, code);
        const fs::file_type type = it->symlink_status(code).type();
        if (code) return io_error("cannot read", it->path(), code);
        VELTO_TRY(copy_entry(app, real_app, it->path().lexically_relative(app), type, bundle));
    }
    if (code) return io_error("cannot list", frameworks, code);
    return ok_status();
}

}  // namespace

std::optional<fs::path> find_codesign(const PackagingHost& host) {
    if (host.platform != Platform::Macos) return std::nullopt;
    return find_tool("codesign", host.tool_search_path);
}

Status copy_player_out_of_app(const JobContext& job, const fs::path& app, const fs::path& bundle) {
    std::error_code code;
    if (!fs::is_directory(fs::symlink_status(app, code)))
        return other_error("the macOS player build holds no " + std::string(kPlayerApp));
    VELTO_TRY(verify_player_signature(job, app));
    const fs::path player = fs::path("Contents") / "MacOS" / "veltoplayer";
    // Not a link: the executable's bytes must come from the build itself.
    if (!fs::is_regular_file(fs::symlink_status(app / player, code)))
        return other_error(std::string(kPlayerApp) + " in the player build has no " +
                           player.string());
    VELTO_TRY(copy_file_replacing(app / player, bundle / player));
    VELTO_TRY(mark_executable(bundle / player));
    return copy_frameworks(app, bundle);
}

Status place_player_from_zip(const JobContext& job, const fs::path& zip, const fs::path& bundle) {
    if (job.host.platform == Platform::Windows) return other_error(kZipNeedsUnixHost);
    Result<PrivateTempFolder> folder = PrivateTempFolder::create("veltoplayer-macos-zip-");
    if (!folder) return std::move(folder).take_error();
    VELTO_TRY(extract_zip_keeping_links(zip, folder->path(), job.extract_limits()));
    return copy_player_out_of_app(job, folder->path() / kPlayerApp, bundle);
}

Status place_player_from_dmg(const JobContext& job, const fs::path& dmg, const fs::path& bundle) {
    if (job.host.platform != Platform::Macos) return other_error(kDmgNeedsMacosHost);
    const std::optional<fs::path> hdiutil = find_tool("hdiutil", job.host.tool_search_path);
    if (!hdiutil) return other_error("hdiutil was not found on this macOS host");
    Result<PrivateTempFolder> mount = PrivateTempFolder::create("veltoplayer-macos-dmg-");
    if (!mount) return std::move(mount).take_error();
    const std::string mount_point = mount->path().string();
    Result<int> attached = run_tool(
        *hdiutil, {"attach", "-readonly", "-nobrowse", "-mountpoint", mount_point, dmg.string()});
    if (!attached) return std::move(attached).take_error();
    if (*attached != 0)
        return other_error("hdiutil " + exit_text(*attached) + " while attaching " + dmg.string());
    Status copied = copy_player_out_of_app(job, mount->path() / kPlayerApp, bundle);
    Result<int> detached = run_tool(*hdiutil, {"detach", mount_point});
    if (!detached || *detached != 0) {
        // Removing the folder would reach into the image that is still attached there.
        mount->keep();
        job.warn("could not detach the disk image at " + mount_point + ": " +
                 (detached ? "hdiutil " + exit_text(*detached) : detached.error()));
    }
    return copied;
}

}  // namespace velto::packager
