// Judging the names that archives give their entries.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace velto::packager {

// The entry's place relative to the destination, with "." parts dropped and ".." parts applied,
// or nothing when the name is empty, holds a NUL, is absolute, begins with a drive ("C:"), or
// climbs above the destination. With `backslash_separates`, "\" counts as a separator too.
// `allow_parent` false refuses every ".." part.
[[nodiscard]] std::optional<std::filesystem::path> enclosed_entry_path(std::string_view name,
                                                                       bool backslash_separates,
                                                                       bool allow_parent);

// Whether a symbolic link at `link` (an enclosed entry path) pointing at `target` stays inside
// the destination when read by name: not absolute, and never climbing above it.
[[nodiscard]] bool link_target_is_enclosed(const std::filesystem::path& link,
                                           std::string_view target);

// Whether `path` is `root` or lies below it (both absolute and normal).
[[nodiscard]] bool is_within(const std::filesystem::path& path, const std::filesystem::path& root);

}  // namespace velto::packager
