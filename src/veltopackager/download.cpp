/*
 * Finds or fills the place of a player build in the cache. download_player accepts a cached file
 * or has fetch_into_part stream the response through PartFileBody, which writes, hashes and counts
 * the bytes in one pass. The part file is renamed into place after transfer, status, close, length
 * and digest have been checked in that order. When one of these fails, the part file is removed
 * and that error is returned.
 */
#include "veltopackager/download.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <system_error>

#include "veltocache/sha256.hpp"
#include "veltopackager/file_digest.hpp"
#include "veltopackager/file_ops.hpp"
#include "veltopackager/package_error.hpp"

namespace velto::packager {

namespace fs = std::filesystem;

namespace {

// A stdio call can fail without setting errno, and an error code of 0 would read as success, so
// EIO stands in. Callers set errno to 0 before the call, which keeps a stale value out of the
// message.
std::error_code last_error() {
    return std::error_code(errno != 0 ? errno : EIO, std::generic_category());
}

// The version as one folder name: separators and drive colons become "-".
std::string version_folder(std::string_view version) {
    std::string name(version);
    for (char& c : name)
        if (c == '/' || c == '\\' || c == ':') c = '-';
    return name;
}

// An empty file, a folder or a file whose state cannot be read counts as not cached and leads to a
// download.
bool is_cached(const fs::path& file) {
    std::error_code code;
    const auto status = fs::status(file, code);
    if (code || !fs::is_regular_file(status)) return false;
    const auto size = fs::file_size(file, code);
    return !code && size > 0;
}

// Streams the body into the part file, with its digest and the progress of the transfer.
class PartFileBody final : public HttpBody {
  public:
    PartFileBody(fs::path part, PackageReporter* reporter)
        : part_(std::move(part)), reporter_(reporter) {}
    // Closes the file when a transfer breaks off before finish; after finish it does nothing.
    ~PartFileBody() override { close_file(); }

    Result<bool> begin(const HttpResponseHead& head) override {
        // Returns before the file is opened, so an error page does not end up in the part file.
        // fetch_into_part reports the status itself.
        if (head.status < 200 || head.status > 299) return false;
        total_ = head.content_length;
        errno = 0;
        file_ = std::fopen(part_.c_str(), "wb");
        if (file_ == nullptr) return io_error("cannot create", part_, last_error());
        return true;
    }

    Status write(std::string_view piece) override {
        errno = 0;
        if (std::fwrite(piece.data(), 1, piece.size(), file_) != piece.size())
            return io_error("cannot write", part_, last_error());
        digest_.update(piece);
        received_ += piece.size();
        // Without a stated length there is no percentage to show, and a length of 0 would divide
        // by zero.
        if (reporter_ != nullptr && total_ && *total_ != 0) {
            // 300 of 1200 bytes give 30000 / 1200 = 25. The cap covers a body longer than stated:
            // 3 bytes of 1 would give 300, which does not fit the 8-bit value.
            const std::uint64_t percent = std::min<std::uint64_t>(received_ * 100 / *total_, 100);
            reporter_->progress(static_cast<std::uint8_t>(percent));
        }
        return ok_status();
    }

    // Flushes and closes the part file; `Io` when the last bytes cannot be written.
    Status finish() {
        errno = 0;
        // Buffered bytes may reach the disk no sooner than this close, so a full disk can first
        // show here. The result has to be checked before the file is accepted.
        if (close_file() != 0) return io_error("cannot write", part_, last_error());
        return ok_status();
    }

    [[nodiscard]] std::uint64_t received() const { return received_; }
    [[nodiscard]] const std::optional<std::uint64_t>& total() const { return total_; }
    [[nodiscard]] std::string hex_digest() { return cache::hex_digest(digest_.finish()); }

  private:
    int close_file() {
        if (file_ == nullptr) return 0;
        const int result = std::fclose(file_);
        // Cleared even when fclose fails, since the stream is gone either way and a second close
        // would be undefined.
        file_ = nullptr;
        return result;
    }

    fs::path part_;
    PackageReporter* reporter_;
    std::FILE* file_ = nullptr;
    std::optional<std::uint64_t> total_;
    std::uint64_t received_ = 0;
    cache::Sha256 digest_;
};

Status fetch_into_part(HttpClient& http, const std::string& address, const fs::path& part,
                       const std::optional<std::string>& sha256, PackageReporter* reporter) {
    PartFileBody body(part, reporter);
    Result<int> status = http.get(address, body);
    if (!status) return std::move(status).take_error();
    if (*status < 200 || *status > 299)
        return other_error("failed to download " + address + ": HTTP " + status_text(*status));
    VELTO_TRY(body.finish());
    // Skipped when the response states no length. It comes before the digest so that 600 of 1000
    // bytes are reported as a short body rather than a checksum mismatch.
    if (body.total() && body.received() != *body.total())
        return package_error(PackageErrorKind::Http, "body of " + address + " ended after " +
                                                         std::to_string(body.received()) + " of " +
                                                         std::to_string(*body.total()) + " bytes");
    if (sha256 && body.hex_digest() != *sha256)
        return other_error("checksum mismatch for " + address);
    return ok_status();
}

}  // namespace

Result<fs::path> player_cache_dir(const std::optional<fs::path>& cache_root,
                                  std::string_view version, Platform platform) {
    if (!cache_root) return other_error("could not determine platform cache directory");
    const fs::path folder = *cache_root / "veltoplayer" / "player-cache" / version_folder(version) /
                            platform_info(platform).cache_folder;
    // Asking for the path already creates the folders, so the part file can be opened there
    // without further steps.
    VELTO_TRY(create_folders(folder));
    return folder;
}

Result<fs::path> cache_file_path(const std::optional<fs::path>& cache_root,
                                 std::string_view version, Platform platform,
                                 std::string_view file_name) {
    Result<fs::path> folder = player_cache_dir(cache_root, version, platform);
    if (!folder) return std::move(folder).take_error();
    return *folder / file_name;
}

Status download_player(HttpClient& http, const std::string& address, const fs::path& cache_file,
                       const std::optional<std::string>& sha256, PackageReporter* reporter) {
    if (is_cached(cache_file)) {
        // Without a digest, any non-empty cached file is accepted.
        bool usable = true;
        if (sha256) {
            Result<std::string> digest = sha256_of_file(cache_file);
            // A cached file that cannot be read is an error, not a reason to download again.
            if (!digest) return std::move(digest).take_error();
            usable = *digest == *sha256;
        }
        if (usable) {
            if (reporter != nullptr) reporter->step("Using cached " + cache_file.string());
            return ok_status();
        }
        // A damaged or outdated cached build is fetched again once; the download's own check
        // decides then.
        if (reporter != nullptr)
            reporter->warn("checksum mismatch for " + cache_file.string() +
                           "; downloading it again");
        // The old file goes before the download starts, so if that fails, no cached build remains.
        std::error_code code;
        fs::remove(cache_file, code);
        if (code) return io_error("cannot remove", cache_file, code);
    }
    if (reporter != nullptr) reporter->step("Downloading " + address);
    fs::path part = cache_file;
    // Appends to the file name, where /= would add a path level: "build.zip" becomes
    // "build.zip.part". Staying in the same folder lets the rename replace the name in one step.
    part += ".part";
    // The body object is gone when this returns, so the file is closed before it is renamed or
    // removed.
    Status fetched = fetch_into_part(http, address, part, sha256, reporter);
    std::error_code code;
    if (fetched) {
        fs::rename(part, cache_file, code);
        if (!code) return ok_status();
        fetched = io_error("cannot rename '" + part.string() + "' to", cache_file, code);
    }
    // The outcome is ignored so that the earlier error is the one returned; a part file that was
    // never created is no error here.
    fs::remove(part, code);
    return fetched;
}

}  // namespace velto::packager
