/*
 * Hashes a file in blocks of up to 65,536 bytes, so memory use does not grow with the file:
 * 150,000 bytes can go in as 65,536, 65,536 and 18,928.
 */
#include "veltopackager/file_digest.hpp"

#include <cerrno>
#include <cstdio>
#include <system_error>

#include "veltocache/sha256.hpp"
#include "veltopackager/package_error.hpp"

namespace velto::packager {

Result<std::string> sha256_of_file(const std::filesystem::path& file) {
    errno = 0;
    std::FILE* in = std::fopen(file.c_str(), "rb");
    auto failure = [&file](std::string_view what) {
        return io_error(what, file,
                        std::error_code(errno != 0 ? errno : EIO, std::generic_category()));
    };
    if (in == nullptr) return failure("cannot open");
    cache::Sha256 digest;
    char buffer[65536];
    std::size_t count = 0;
    while ((count = std::fread(buffer, 1, sizeof buffer, in)) > 0)
        digest.update(std::string_view(buffer, count));
    // fread returns 0 both at the end and on an error; only ferror tells them apart, and it must
    // be asked while the stream is open.
    const bool failed = std::ferror(in) != 0;
    std::fclose(in);
    if (failed) return failure("cannot read");
    return cache::hex_digest(digest.finish());
}

}  // namespace velto::packager
