/*
 * Splits file operations by path prefix: paths that start with kVfsPrefix are answered from the
 * in-memory table, and the rest pass unchanged to inner_. Each operation makes this test first,
 * and the reads then share lookup, which relies on it. The table is const, so its contents stay
 * fixed after construction.
 */
#include "veltocore/files/vfs_overlay_file_access.hpp"

#include "veltocache/base64.hpp"
#include "veltocore/files/host_files.hpp"
#include "veltobase/utf8.hpp"

namespace velto::core {
namespace {

bool is_vfs_path(std::string_view path) {
    return path.starts_with(kVfsPrefix);
}

}  // namespace

VfsOverlayFileAccess::VfsOverlayFileAccess(VfsFileTable files, FileAccessRef inner)
    : files_(std::move(files)), inner_(std::move(inner)) {}

Result<const Bytes*> VfsOverlayFileAccess::lookup(std::string_view path) const {
    const auto found = files_.find(path.substr(kVfsPrefix.size()));
    if (found == files_.end()) return Error{"Virtual file not found: " + std::string(path)};
    return &found->second;
}

Result<std::string> VfsOverlayFileAccess::read_text(std::string_view path) {
    if (!is_vfs_path(path)) return inner_->read_text(path);
    auto bytes = lookup(path);
    if (!bytes.ok()) return std::move(bytes).take_error();
    std::string text((*bytes)->begin(), (*bytes)->end());
    if (!is_valid_utf8(text)) return cannot_read(path, kNotUtf8Text);
    return text;
}

Status VfsOverlayFileAccess::write_text(std::string_view path, std::string_view text) {
    if (!is_vfs_path(path)) return inner_->write_text(path, text);
    return Error{"Cannot write to virtual file '" + std::string(path) + "'"};
}

bool VfsOverlayFileAccess::exists(std::string_view path) {
    if (!is_vfs_path(path)) return inner_->exists(path);
    return files_.contains(path.substr(kVfsPrefix.size()));
}

Result<std::string> VfsOverlayFileAccess::read_base64(std::string_view path) {
    if (!is_vfs_path(path)) return inner_->read_base64(path);
    auto bytes = lookup(path);
    if (!bytes.ok()) return std::move(bytes).take_error();
    return cache::base64_encode(**bytes);
}

Result<Bytes> VfsOverlayFileAccess::read_bytes(std::string_view path) {
    if (!is_vfs_path(path)) return inner_->read_bytes(path);
    auto bytes = lookup(path);
    if (!bytes.ok()) return std::move(bytes).take_error();
    // Copies the bytes out, so the caller's result does not depend on the table.
    return **bytes;
}

}  // namespace velto::core
