/*
 * Holds the steps that the platform jobs share, all working from the JobContext that package_all
 * builds. For a build file, listed_build looks it up in the manifest and fetch_build then brings
 * it into the cache; after unpacking, check_player_executable confirms that the player is there.
 * copy_cart places the cart and returns the name that the launcher texts must use. Failures come
 * back as errors for the job to pass on.
 */
#include <system_error>

#include "veltopackager/download.hpp"
#include "veltopackager/file_ops.hpp"
#include "veltopackager/package_error.hpp"
#include "veltopackager/platform/jobs.hpp"

namespace velto::packager {

namespace fs = std::filesystem;

void JobContext::step(std::string_view text) const {
    if (PackageReporter* target = reporter()) target->step(text);
}

void JobContext::warn(std::string_view text) const {
    if (PackageReporter* target = reporter()) target->warn(text);
}

// The pointer leads into the options, so it is valid only as long as they are. An icon that was
// named but cannot be found gives null, just like no icon at all.
const fs::path* JobContext::existing_icon() const {
    std::error_code code;
    if (!options.icon || !fs::exists(*options.icon, code)) return nullptr;
    return &*options.icon;
}

Status check_interrupted(const PackagingHost& host) {
    // Relaxed order is enough because the flag guards no other data; a load only has to see the
    // flag itself in time.
    if (host.interrupted != nullptr && host.interrupted->load(std::memory_order_relaxed))
        return other_error("packaging interrupted");
    return ok_status();
}

Status check_player_executable(const fs::path& executable, std::string_view build) {
    std::error_code code;
    // fs::status follows links, so a link to a regular file passes, while a missing file or a
    // folder does not.
    if (fs::is_regular_file(fs::status(executable, code))) return ok_status();
    return other_error("the " + std::string(build) + " player build holds no player executable '" +
                       executable.filename().string() + "'");
}

std::optional<std::string> cart_file_name(const fs::path& cart) {
    // Read the way a path is walked: trailing separators and "." parts say nothing, and a path
    // ending in ".." or the root has no name of its own.
    std::optional<std::string> last;
    // For "games/cart.vb/" the parts are "games", "cart.vb" and an empty one, so "cart.vb" is
    // kept, where filename() would give an empty name.
    for (const fs::path& part : cart) {
        const std::string text = part.string();
        if (text.empty() || text == ".") continue;
        last = text;
    }
    if (!last || *last == ".." || *last == "/") return std::nullopt;
    return last;
}

std::string single_file_name(std::string_view name) {
    std::string file(name);
    for (char& c : file)
        if (c == '/' || c == '\\' || c == ':') c = '-';
    return file;
}

// With the separator "/", the folder "out/" and the parts "A.app", "Contents" give
// "out/A.app/Contents". A "/" at the end counts as a separator even when the host writes another
// one, and an empty output folder puts nothing before the first part.
std::string host_path_text(const JobContext& job, std::initializer_list<std::string_view> parts) {
    const char separator = job.host.path_separator;
    std::string text = job.options.output_dir.string();
    for (std::string_view part : parts) {
        const bool ends_in_separator =
            !text.empty() && (text.back() == separator || text.back() == '/');
        if (!text.empty() && !ends_in_separator) text.push_back(separator);
        text.append(part);
    }
    return text;
}

Result<std::string> copy_cart(const JobContext& job, const fs::path& folder) {
    const std::optional<std::string> name = cart_file_name(job.options.cart);
    if (!name) return other_error("veltocart has no file name");
    VELTO_TRY(copy_file_replacing(job.options.cart, folder / *name));
    return *name;
}

// A platform missing from the manifest and a platform without this kind of file both give nullopt,
// so a caller that must tell them apart has to ask the manifest itself.
std::optional<BuildFile> listed_build(const JobContext& job, Platform platform, BuildKind kind) {
    const PlatformFiles* files = job.manifest.platform_files(platform_info(platform).manifest_key);
    if (files == nullptr) return std::nullopt;
    return build_file(*files, kind);
}

Result<fs::path> fetch_build(const JobContext& job, Platform platform, const BuildFile& file,
                             std::string_view cache_name) {
    Result<fs::path> cache =
        cache_file_path(job.host.cache_dir, job.manifest.version, platform, cache_name);
    if (!cache) return std::move(cache).take_error();
    VELTO_TRY(check_interrupted(job.host));
    VELTO_TRY(download_player(*job.host.http, build_file_address(job.manifest, file), *cache,
                              file.sha256, job.reporter()));
    // Checked again so that an interrupt raised during the download stops the job before it starts
    // to unpack.
    VELTO_TRY(check_interrupted(job.host));
    return cache;
}

}  // namespace velto::packager
