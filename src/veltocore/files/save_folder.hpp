// Where a cart game keeps the files it writes. A cart is extracted into a temporary folder that
// goes with the run, so its game's saves live in a folder of their own in the user's data folder,
// "$XDG_DATA_HOME/veltoplayer/saves/<name>" (XDG_DATA_HOME only when absolute, else
// "~/.local/share"), laid over the cart's files: reads find a saved file first, then the cart's.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "veltobase/result.hpp"
#include "veltocore/files/cart_manifest.hpp"

namespace velto::core {

// The folder name for the cart: its game id in a safe file-name form (letters, digits, ".", "_"
// and "-"; anything else becomes "_", and a short digest of the id is added when something was
// changed, so two ids never share a folder), or "digest-" and the digest of the cart's file list
// when it has no usable id.
[[nodiscard]] std::string save_folder_name(const VeltoCartManifest& manifest);

// The user's data folder, when it can be found.
[[nodiscard]] std::optional<std::filesystem::path> user_data_dir();

// The cart's save folder, created (readable by the user alone) when missing.
[[nodiscard]] Result<std::filesystem::path> open_save_folder(const VeltoCartManifest& manifest);

}  // namespace velto::core
