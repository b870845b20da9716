// The manifest's JSON form, read by the shared record reader: a known key given twice is an
// error, unknown keys are ignored, a file may be null (absent), the other values must have their
// type. Digests are checked once the document is read.
#include "veltobase/json_record.hpp"
#include "veltopackager/manifest.hpp"

namespace velto::packager {

// The parameter serves only to select the description by type. The keys are literal member names,
// dots included: "tar.gz" is one key, not a path into a nested object.
inline auto describe_json(json::For<PlatformFiles>) {
    return json::record("PlatformFiles", json::optional("dmg", &PlatformFiles::dmg),
                        json::optional("zip", &PlatformFiles::zip),
                        json::optional("installer", &PlatformFiles::installer),
                        json::optional("tar.gz", &PlatformFiles::tar_gz),
                        json::optional("deb", &PlatformFiles::deb),
                        json::optional("rpm", &PlatformFiles::rpm),
                        json::optional("dmg.sha256", &PlatformFiles::dmg_sha256),
                        json::optional("zip.sha256", &PlatformFiles::zip_sha256),
                        json::optional("tar.gz.sha256", &PlatformFiles::tar_gz_sha256));
}

// Only version and base_url must be present. Without "platforms" the map is empty, and
// platform_files then returns null for whatever key is asked.
inline auto describe_json(json::For<VeltoPlayerManifest>) {
    using M = VeltoPlayerManifest;
    return json::record(
        "VeltoPlayerManifest", json::required("version", &M::version),
        json::defaulted("channel", &M::channel, std::string()),
        json::defaulted("date", &M::date, std::string()), json::required("base_url", &M::base_url),
        json::defaulted("platforms", &M::platforms, std::map<std::string, PlatformFiles>()));
}

namespace {

// 64 hexadecimal digits, in small letters afterwards.
Status normalise_digest(std::optional<std::string>& digest, std::string_view key) {
    // A digest is optional, so an absent one passes and stays absent.
    if (!digest) return ok_status();
    // A wrong length does not end the check early: the loop still lowers the letters, so "ABC" is
    // refused and quoted in the error as "abc".
    bool hex = digest->size() == 64;
    for (char& c : *digest) {
        // Only A to F are lowered, in place, so the caller's value changes: 'C' becomes 'c', while
        // 'G' stays and fails the next test.
        if (c >= 'A' && c <= 'F') c = static_cast<char>(c - 'A' + 'a');
        hex = hex && ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'));
    }
    if (!hex)
        return make_error("invalid value: string \"" + *digest +
                          "\", expected 64 hexadecimal digits for `" + std::string(key) + "`");
    return ok_status();
}

}  // namespace

Result<VeltoPlayerManifest> decode_manifest(std::string_view text) {
    Result<VeltoPlayerManifest> manifest = json::read<VeltoPlayerManifest>(text);
    if (!manifest) return manifest;
    // Taken by reference so that the lowered digests stay in the manifest. Every platform is
    // checked, so one malformed digest fails the whole document even when that platform is not
    // being packaged.
    for (auto& [key, files] : manifest->platforms) {
        VELTO_TRY(normalise_digest(files.zip_sha256, "zip.sha256"));
        VELTO_TRY(normalise_digest(files.tar_gz_sha256, "tar.gz.sha256"));
        VELTO_TRY(normalise_digest(files.dmg_sha256, "dmg.sha256"));
    }
    return manifest;
}

std::optional<BuildFile> build_file(const PlatformFiles& files, BuildKind kind) {
    // The path decides: without one there is no file, even if a digest is listed. A path without a
    // digest gives a BuildFile whose sha256 is empty.
    const auto make = [](const std::optional<std::string>& path,
                         const std::optional<std::string>& sha256) -> std::optional<BuildFile> {
        if (!path) return std::nullopt;
        return BuildFile{*path, sha256};
    };
    // Each path is paired with the digest of the same kind. The installer, deb and rpm entries are
    // decoded but have no kind here.
    switch (kind) {
        case BuildKind::Zip:
            return make(files.zip, files.zip_sha256);
        case BuildKind::TarGz:
            return make(files.tar_gz, files.tar_gz_sha256);
        case BuildKind::Dmg:
            return make(files.dmg, files.dmg_sha256);
    }
    // Reached only by a value outside the enumerators.
    return std::nullopt;
}

}  // namespace velto::packager
