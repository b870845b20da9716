// A game folder of its own for an in-process run of the game start; the current directory
// (which the run changes) comes back after.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>

#include "host_loop_rig.hpp"
#include "veltocore/start/game_start.hpp"

namespace velto::core::testing {

class GameFolderRig {
  public:
    GameFolderRig() : previous_(std::filesystem::current_path()) {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "velto-start-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "mkdtemp failed";
        folder_ = pattern;
        write("main.bas", "X = 1\n");
        options.console = &console;
    }
    ~GameFolderRig() {
        std::error_code ec;
        std::filesystem::current_path(previous_, ec);
        std::filesystem::remove_all(folder_, ec);
    }
    GameFolderRig(const GameFolderRig&) = delete;
    GameFolderRig& operator=(const GameFolderRig&) = delete;

    void write(const std::string& name, const std::string& text) {
        std::ofstream(folder_ / name, std::ios::binary) << text;
    }
    // The text of a file in the folder; empty when there is none.
    [[nodiscard]] std::string read(const std::string& name) const {
        std::ifstream in(folder_ / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    [[nodiscard]] const std::filesystem::path& folder() const { return folder_; }

    // Runs the game; gives its exit code and what it wrote on standard error.
    std::pair<int, std::string> run(const PlayerServices& services) {
        ::testing::internal::CaptureStderr();
        const int code = run_game(folder_.string(), options, services);
        return {code, ::testing::internal::GetCapturedStderr()};
    }

    FakeConsole console;
    GameRunOptions options;

  private:
    std::filesystem::path previous_;
    std::filesystem::path folder_;
};

}  // namespace velto::core::testing
