/*
 * Turns a game's path into a host path through up to two SandboxDirectory objects, then leaves the
 * reading or writing to the host file functions. Reads and existence tests try primary_ before
 * secondary_, while a write resolves in the single folder that write_directory picks. The game's
 * own spelling travels beside the resolved path for use in error texts.
 */
#include "veltocore/files/sandbox_file_access.hpp"

#include "veltocache/base64.hpp"
#include "veltocore/files/host_files.hpp"

namespace velto::core {

namespace fs = std::filesystem;

SandboxFileAccess::SandboxFileAccess(std::optional<fs::path> primary,
                                     std::optional<fs::path> secondary) {
    if (primary) primary_.emplace(*primary);
    if (secondary) secondary_.emplace(*secondary);
}

std::shared_ptr<SandboxFileAccess> SandboxFileAccess::over_cart(const fs::path& save_folder,
                                                                const fs::path& cart_folder) {
    auto access = std::make_shared<SandboxFileAccess>(save_folder, cart_folder);
    // Both folders are set here, so without this flag write_directory would pick the cart's
    // extraction folder.
    access->writes_to_primary_ = true;
    return access;
}

// Null means that neither folder is set, and write_text then uses the path as given. The pointer
// refers to a member, so it must not outlive this object.
const SandboxDirectory* SandboxFileAccess::write_directory() const {
    if (writes_to_primary_ || !secondary_) return primary_ ? &*primary_ : nullptr;
    return &*secondary_;
}

Result<fs::path> SandboxFileAccess::resolve_read_path(std::string_view path) const {
    if (!primary_ && !secondary_) return fs::path(path);
    std::optional<Result<fs::path>> first;
    if (primary_) {
        auto resolved = primary_->resolve(path);
        if (resolved.ok() && host_path_exists(*resolved)) return resolved;
        // Kept whether the path was refused or merely names nothing yet. If secondary_ finds
        // nothing either, the caller gets this result, so a missing file fails later in the host
        // read and a refusal keeps its own error.
        first.emplace(std::move(resolved));
    }
    if (secondary_) {
        auto resolved = secondary_->resolve(path);
        if (resolved.ok() && host_path_exists(*resolved)) return resolved;
        if (!first) first.emplace(std::move(resolved));
    }
    // At least one folder is set at this point, so first holds a value.
    return std::move(*first);
}

Result<std::string> SandboxFileAccess::read_text(std::string_view path) {
    auto resolved = resolve_read_path(path);
    if (!resolved.ok()) return std::move(resolved).take_error();
    return read_host_text(*resolved, path);
}

Status SandboxFileAccess::write_text(std::string_view path, std::string_view text) {
    const SandboxDirectory* directory = write_directory();
    if (!directory) return write_host_text(fs::path(path), path, text);
    auto resolved = directory->resolve(path);
    if (!resolved.ok()) return std::move(resolved).take_error();
    return write_host_text(*resolved, path, text);
}

bool SandboxFileAccess::exists(std::string_view path) {
    if (!primary_ && !secondary_) return host_path_exists(fs::path(path));
    for (const auto* directory :
         {primary_ ? &*primary_ : nullptr, secondary_ ? &*secondary_ : nullptr}) {
        if (!directory) continue;
        auto resolved = directory->resolve(path);
        if (resolved.ok() && host_path_exists(*resolved)) return true;
    }
    return false;
}

Result<std::string> SandboxFileAccess::read_base64(std::string_view path) {
    return cache::base64_of(read_bytes(path));
}

Result<Bytes> SandboxFileAccess::read_bytes(std::string_view path) {
    auto resolved = resolve_read_path(path);
    if (!resolved.ok()) return std::move(resolved).take_error();
    return read_host_bytes(*resolved, path);
}

}  // namespace velto::core
