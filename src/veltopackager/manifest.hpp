// The player-builds manifest: which player version the builds server offers and the build files
// of each platform, read once at the start of every packaging run.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "veltobase/result.hpp"
#include "veltopackager/http/http_client.hpp"

namespace velto::packager {

// A platform's build files, each optional, as paths below the manifest's base_url.
// "zip.sha256", "tar.gz.sha256" and "dmg.sha256" carry the lower-case hex SHA-256 of the files
// the packager downloads.
struct PlatformFiles {
    std::optional<std::string> dmg;
    std::optional<std::string> zip;
    std::optional<std::string> installer;
    std::optional<std::string> tar_gz;
    std::optional<std::string> deb;
    std::optional<std::string> rpm;
    std::optional<std::string> dmg_sha256;
    std::optional<std::string> zip_sha256;
    std::optional<std::string> tar_gz_sha256;
};

struct VeltoPlayerManifest {
    std::string version;
    std::string channel;
    std::string date;
    std::string base_url;
    std::map<std::string, PlatformFiles> platforms;

    [[nodiscard]] const PlatformFiles* platform_files(std::string_view key) const;
};

// The build kinds the packager downloads.
enum class BuildKind { Zip, TarGz, Dmg };

// One file to download: its path below base_url and its digest when the manifest states one.
struct BuildFile {
    std::string path;
    std::optional<std::string> sha256;
};

// The platform's file of that kind, when the manifest lists it.
[[nodiscard]] std::optional<BuildFile> build_file(const PlatformFiles& files, BuildKind kind);

// Decodes the manifest's JSON with the shared strict record reader: an object, or an array of
// version, channel, date, base_url and platforms. Errors describe the first fault ("missing field
// `version` at line 1 column 2").
[[nodiscard]] Result<VeltoPlayerManifest> decode_manifest(std::string_view json);

// Letters, digits, ".", "_", "+" and "-", not "." or "..": a version never moves the manifest
// address or the cache folder.
[[nodiscard]] bool is_valid_version(std::string_view version);

// base_url + "/veltoplayer-versions/" + (version or "latest") + "/manifest.json".
[[nodiscard]] std::string manifest_location(std::string_view base_url,
                                            const std::optional<std::string>& version);

// The manifest's base_url, "/" and the file's path, joined as they are.
[[nodiscard]] std::string build_file_address(const VeltoPlayerManifest& manifest,
                                             const BuildFile& file);

// A manifest names a few files; anything larger is not one, and is not read whole.
inline constexpr std::uint64_t kMaxManifestBytes = std::uint64_t{1} << 20;

// Reads the manifest of the pinned version (or the latest) from the builds server at base_url.
// A body over kMaxManifestBytes is refused as `Other` "manifest at <url> is larger than 1 MiB".
[[nodiscard]] Result<VeltoPlayerManifest> fetch_manifest(HttpClient& http,
                                                         std::string_view base_url,
                                                         const std::optional<std::string>& version);

}  // namespace velto::packager
