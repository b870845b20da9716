/*
 * Fetches the player-builds manifest and forms the addresses around it. fetch_manifest checks the
 * pinned version, builds the address, collects the reply in a TextBody, and then checks the HTTP
 * status, decodes the text and checks the version that the manifest itself states. TextBody holds
 * the size limit while the reply arrives, so the decoder never gets more than kMaxManifestBytes.
 */
#include "veltopackager/manifest.hpp"

#include "veltopackager/package_error.hpp"

namespace velto::packager {
namespace {

// Collects a whole response body in memory, up to the size a manifest can have.
class TextBody final : public HttpBody {
  public:
    explicit TextBody(std::string location) : location_(std::move(location)) {}

    Result<bool> begin(const HttpResponseHead& head) override {
        // Answers false rather than an error, leaving the status to be reported by fetch_manifest.
        if (head.status < 200 || head.status > 299) return false;
        if (head.content_length && *head.content_length > kMaxManifestBytes) return too_large();
        return true;
    }
    Status write(std::string_view piece) override {
        // Repeats the limit because the stated length may be absent. Testing before the append
        // keeps text_ within it; a body of exactly 1048576 bytes is accepted.
        if (text_.size() + piece.size() > kMaxManifestBytes) return too_large();
        text_.append(piece);
        return ok_status();
    }
    const std::string& text() const { return text_; }

  private:
    Error too_large() const {
        return other_error("manifest at " + location_ + " is larger than 1 MiB");
    }

    std::string location_;
    std::string text_;
};

}  // namespace

const PlatformFiles* VeltoPlayerManifest::platform_files(std::string_view key) const {
    auto found = platforms.find(std::string(key));
    // The pointer leads into this manifest's own map, so it must not be used after the manifest is
    // gone.
    return found == platforms.end() ? nullptr : &found->second;
}

bool is_valid_version(std::string_view version) {
    // Both dot names would pass the character test below, yet mean a folder in a path.
    // "1.2.0+rc-1" is accepted, "1/2" fails at the slash.
    if (version.empty() || version == "." || version == "..") return false;
    for (char c : version) {
        const bool allowed = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                             (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '+' || c == '-';
        if (!allowed) return false;
    }
    return true;
}

std::string manifest_location(std::string_view base_url,
                              const std::optional<std::string>& version) {
    std::string location(base_url);
    location.append("/veltoplayer-versions/");
    location.append(version ? *version : std::string("latest"));
    location.append("/manifest.json");
    return location;
}

std::string build_file_address(const VeltoPlayerManifest& manifest, const BuildFile& file) {
    return manifest.base_url + "/" + file.path;
}

Result<VeltoPlayerManifest> fetch_manifest(HttpClient& http, std::string_view base_url,
                                           const std::optional<std::string>& version) {
    // Comes before the address is formed, because the version becomes one path segment of it.
    if (version && !is_valid_version(*version))
        return other_error("invalid player version '" + *version + "'");
    const std::string location = manifest_location(base_url, version);
    TextBody body(location);
    Result<int> status = http.get(location, body);
    if (!status) return std::move(status).take_error();
    if (*status < 200 || *status > 299)
        return other_error("failed to fetch manifest at " + location + ": HTTP " +
                           status_text(*status));
    Result<VeltoPlayerManifest> manifest = decode_manifest(body.text());
    // A manifest that cannot be decoded counts as an HTTP failure, so the message begins "http:
    // error decoding response body: ".
    if (!manifest)
        return package_error(PackageErrorKind::Http,
                             "error decoding response body: " + manifest.error());
    // The decoder only requires this field to be present. When no version was pinned, this is the
    // first check of the version's characters.
    if (!is_valid_version(manifest->version))
        return other_error("manifest at " + location + " states an invalid version '" +
                           manifest->version + "'");
    return manifest;
}

}  // namespace velto::packager
