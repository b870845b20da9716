// The SHA-256 of a file's bytes, as the manifest states digests.
#pragma once

#include <filesystem>
#include <string>

#include "veltobase/result.hpp"

namespace velto::packager {

// 64 lower-case hexadecimal digits; `Io` when the file cannot be read.
[[nodiscard]] Result<std::string> sha256_of_file(const std::filesystem::path& file);

}  // namespace velto::packager
