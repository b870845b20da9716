// Whole-file reads and writes on the host file system, with the error texts that every
// FileAccess shares. `shown` is the path as the game wrote it: errors quote it, not the resolved
// host path, so a sandboxed game never learns where its folder lies.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "veltobase/result.hpp"
#include "veltocore/files/file_access.hpp"

namespace velto::core {

// What read_text says of a file that is not UTF-8.
inline constexpr std::string_view kNotUtf8Text = "stream did not contain valid UTF-8";
// What every read says of a FIFO, a device or a socket, which is never read.
inline constexpr std::string_view kNotRegularText = "Not a regular file";
// The largest text file that is read: the largest text a String value holds. A larger one is
// refused from its size, before anything is read.
inline constexpr std::uint64_t kTextReadLimit = std::uint64_t{256} << 20;

// "Cannot read '<shown>': <reason>"
[[nodiscard]] Error cannot_read(std::string_view shown, std::string_view reason);

// A statement's message for a file it could not read: the file access's own error when that
// already names the file as cannot_read does, else that form around it (never twice).
[[nodiscard]] std::string cannot_read_message(std::string_view shown, std::string_view error);

// Whole-file reads of regular files only ("Is a directory", kNotRegularText, "File too large"
// beyond the limit: 4 GiB for bytes, kTextReadLimit for texts). read_host_file gives a text
// file's bytes unchecked, read_host_text checks that they are UTF-8.
[[nodiscard]] Result<Bytes> read_host_bytes(const std::filesystem::path& file,
                                            std::string_view shown);
[[nodiscard]] Result<std::string> read_host_file(const std::filesystem::path& file,
                                                 std::string_view shown);
[[nodiscard]] Result<std::string> read_host_text(const std::filesystem::path& file,
                                                 std::string_view shown);

// Creates the missing parent folders, then creates or truncates the file and writes the text.
// Errors: "Cannot create directory for '<shown>': ..." or "Cannot write '<shown>': ...".
[[nodiscard]] Status write_host_text(const std::filesystem::path& file, std::string_view shown,
                                     std::string_view text);

// True when the host reports metadata for the path (a file, a folder, anything); false on every
// error.
[[nodiscard]] bool host_path_exists(const std::filesystem::path& path);

}  // namespace velto::core
