/*
 * Hands each path to the whole-file host functions without any containment, so absolute paths and
 * ".." reach whatever the host makes of them. The path goes along twice: as the file to open and
 * as the spelling that errors quote.
 */
#include "veltocore/files/native_file_access.hpp"

#include "veltocache/base64.hpp"
#include "veltocore/files/host_files.hpp"

namespace velto::core {

namespace fs = std::filesystem;

Result<std::string> NativeFileAccess::read_text(std::string_view path) {
    return read_host_text(fs::path(path), path);
}

Status NativeFileAccess::write_text(std::string_view path, std::string_view text) {
    return write_host_text(fs::path(path), path, text);
}

bool NativeFileAccess::exists(std::string_view path) {
    return host_path_exists(fs::path(path));
}

Result<std::string> NativeFileAccess::read_base64(std::string_view path) {
    return cache::base64_of(read_bytes(path));
}

Result<Bytes> NativeFileAccess::read_bytes(std::string_view path) {
    return read_host_bytes(fs::path(path), path);
}

}  // namespace velto::core
