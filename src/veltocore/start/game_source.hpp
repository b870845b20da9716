// Preparing a game for its run, on the main thread: a cart is extracted into a private temporary
// folder, the game folder becomes the current directory, the entry file is found, preprocessed,
// parsed and built into the program tree. Every error is the whole line the player prints before
// it ends with exit code 1.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

#include "veltobase/result.hpp"
#include "veltocore/ast/program.hpp"
#include "veltocore/files/cart_manifest.hpp"
#include "veltocore/files/extraction_folder.hpp"
#include "veltocore/start/stop_signals.hpp"

namespace velto::core {

struct GameFolder {
    // A cart's extraction folder, removed with everything in it when this goes away.
    std::optional<ExtractionFolder> extracted;
    // The same folder for a second stop signal to remove; goes first and removes it itself.
    std::optional<FolderRemovedOnAbort> removed_on_abort;
    std::filesystem::path folder;
    // A cart's manifest name when it is not blank.
    std::optional<std::string> game_name;
    // A cart game's save folder, when it could be made.
    std::optional<std::filesystem::path> save_folder;
};

// The cart's save folder, or nothing with a "[veltocart]" warning when it cannot be made (the
// game then runs with what it writes kept only for the run).
[[nodiscard]] std::optional<std::filesystem::path> cart_save_folder(
    const VeltoCartManifest& manifest);

// A cart (by its extension) is opened and extracted; anything else must be a folder. Laps the
// "veltocart_extract" start-up phase for a cart.
[[nodiscard]] Result<GameFolder> open_game_folder(const std::string& game_path,
                                                  std::chrono::steady_clock::time_point& mark);

// Makes the folder the current directory and gives its absolute path.
[[nodiscard]] Result<std::filesystem::path> enter_game_folder(const std::filesystem::path& folder);

// "main.velto" when something of that name exists in the current directory, else "main.bas".
[[nodiscard]] Result<std::string> find_entry_file(const std::filesystem::path& folder);

// Preprocesses, parses and builds the entry file; laps "preprocess_parse" and "ast_build".
[[nodiscard]] Result<ast::Program> load_program(const std::string& entry_file,
                                                std::chrono::steady_clock::time_point& mark);

}  // namespace velto::core
