// Unpacking player builds into a package folder. Nothing an archive holds can write outside
// the destination: unsafe names are skipped, links leading out are not made, nothing is written
// through a link the archive made, and no ownership, device or setuid bit is restored.
#pragma once

#include <cstdint>
#include <filesystem>

#include "veltobase/result.hpp"
#include "veltopackager/settings.hpp"

namespace velto::packager {

// What unpacking one archive may write: at most `max_bytes` in all and at most `max_ratio` times
// the archive's own size, so that a small archive cannot fill the disk. An archive that would
// write more is refused as `Other` "player build '<file>' unpacks to more than <n> bytes ..."
// before its entry is written, or as soon as the data passes the bound.
struct ExtractLimits {
    std::uint64_t max_bytes = kDefaultMaxExtractBytes;
    std::uint64_t max_ratio = kDefaultMaxExtractRatio;
};

// Every entry of a zip as a plain folder or file (no links, permissions or times). Names that
// are absolute, name a drive or climb out with ".." ("\" separates too) are skipped. Errors:
// `Io` for the file system, `Zip` for the archive.
[[nodiscard]] Status extract_zip(const std::filesystem::path& archive,
                                 const std::filesystem::path& destination,
                                 const ExtractLimits& limits = {});

// A gzip-compressed tar with its permission bits (masked to 0777) and times. Skipped: absolute
// names, names with "..", devices and FIFOs, links whose target is absolute or leads out.
// Any failure, damaged data included, is `Io`.
[[nodiscard]] Status extract_tar_gz(const std::filesystem::path& archive,
                                    const std::filesystem::path& destination,
                                    const ExtractLimits& limits = {});

// A zip with its permission bits (masked to 0777), times and symbolic links, for builds whose
// frameworks rely on their links. Names are judged as extract_zip judges them; devices and FIFOs
// are skipped. A link whose target is absolute or leads out of the destination fails the
// extraction as `Zip` "link '<name>' leads outside the archive" and is not made; so does writing
// through a link. Other failures of reading or writing entries are `Zip`; an archive or
// destination that cannot be opened is `Io`.
[[nodiscard]] Status extract_zip_keeping_links(const std::filesystem::path& zip,
                                               const std::filesystem::path& destination,
                                               const ExtractLimits& limits = {});

// When the folder holds exactly one entry and it is a folder (not a link), moves that folder's
// entries up and removes it.
[[nodiscard]] Status hoist_single_directory(const std::filesystem::path& folder);

}  // namespace velto::packager
