// A private folder for a test that plays games with the built player: copies of the test games,
// carts packed from them, and a temporary folder of its own that the player's extraction
// folders go into, so a folder left behind would be found.
#pragma once

#include <algorithm>

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "player_process.hpp"

namespace velto::testing {

inline const std::filesystem::path kGames = std::filesystem::path(VELTO_TEST_DATA_DIR) / "run";

// The suite runs twice (tests/player/CMakeLists.txt): without a graphics engine, as a terminal
// run with the audio engine on SDL's null device (SDL_AUDIODRIVER=dummy), and on the null
// backends (VELTO_ENGINES=null). Either audio engine starts without a word.
inline const bool kOnNullEngines = [] {
    const char* engines = std::getenv("VELTO_ENGINES");
    return engines != nullptr && std::string_view(engines) == "null";
}();
// What every run that starts its game writes on standard error: on the null engines, that the
// graphics engine was made for the default screen; otherwise nothing.
inline const std::string_view kRunStartLog =
    kOnNullEngines ? "[native] Creating GpuRenderer...\n" : "";
// What a program's PRINT shows on standard output: on the null engines the default screen is a
// window and takes the text, so nothing reaches the terminal.
inline std::string terminal_text(std::string_view text) {
    return kOnNullEngines ? std::string() : std::string(text);
}

class Sandbox {
  public:
    using path = std::filesystem::path;

    Sandbox() {
        std::string pattern = (std::filesystem::temp_directory_path() / "velto-run-XXXXXX");
        if (::mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "mkdtemp failed";
        root_ = pattern;
        std::filesystem::create_directories(temp());
    }
    ~Sandbox() {
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }
    Sandbox(const Sandbox&) = delete;
    Sandbox& operator=(const Sandbox&) = delete;

    [[nodiscard]] const path& root() const { return root_; }
    [[nodiscard]] path temp() const { return root_ / "tmp"; }
    // The user's data folder of the games played here (where cart games keep their saves).
    [[nodiscard]] path data() const { return root_ / "data"; }
    [[nodiscard]] bool temp_is_empty() const { return std::filesystem::is_empty(temp()); }

    ProcessRun play(const path& game, ProcessOptions options = {}) const {
        return wait_process(start(game, std::move(options)));
    }

    // The player started on a game, to be sent signals before its end is waited for.
    StartedProcess start(const path& game, ProcessOptions options = {}) const {
        options.env.emplace_back("TMPDIR", temp().string());
        // A cart game's saves go to the sandbox, not to the user's data folder.
        const bool data_set =
            std::any_of(options.env.begin(), options.env.end(),
                        [](const auto& set) { return set.first == "XDG_DATA_HOME"; });
        if (!data_set) options.env.emplace_back("XDG_DATA_HOME", data().string());
        std::vector<std::string> args = options.arguments;
        if (options.display && !options.splash) args.insert(args.begin(), "--no-splash");
        args.push_back(game.string());
        return start_process(VELTOPLAYER_BIN, args, options);
    }

    // A copy of a game folder, for games that write files.
    path copy_game(std::string_view name) const {
        const path copy = root_ / "games" / name;
        std::filesystem::create_directories(copy);
        std::filesystem::copy(kGames / name, copy, std::filesystem::copy_options::recursive);
        return copy;
    }

    // A cart of one of the test games, or of any folder.
    path pack(std::string_view game, const std::string& cart_name,
              std::vector<std::string> extra = {}) const {
        return pack_folder(kGames / game, cart_name, std::move(extra));
    }
    path pack_folder(const path& folder, const std::string& cart_name,
                     std::vector<std::string> extra = {}) const {
        const path cart = root_ / cart_name;
        std::vector<std::string> args{folder.string(), cart.string()};
        args.insert(args.end(), extra.begin(), extra.end());
        const ProcessRun packed = run_process(VELTOCART_PACK_BIN, args);
        EXPECT_EQ(packed.exit_code, 0) << packed.err;
        return cart;
    }

  private:
    path root_;
};

}  // namespace velto::testing
