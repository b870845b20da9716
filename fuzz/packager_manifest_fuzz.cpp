// Fuzzes the reader of the player-builds manifest with texts from nowhere: it must answer with a
// manifest or an error, and a manifest it accepts has only well-formed digests.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "veltopackager/manifest.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace velto::packager;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto manifest = decode_manifest(text);
    if (!manifest) return 0;
    for (const auto& [key, files] : manifest->platforms) {
        for (BuildKind kind : {BuildKind::Zip, BuildKind::TarGz, BuildKind::Dmg}) {
            const auto file = build_file(files, kind);
            if (file && file->sha256 && file->sha256->size() != 64) std::abort();
        }
    }
    (void)is_valid_version(manifest->version);
    return 0;
}
