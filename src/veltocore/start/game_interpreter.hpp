// The interpreters of a run: built on the interpreter ends of the run's channels and started on a
// thread of their own. The game's has its file access confined to the game folder; the splash
// builds its own on the same ends (splash.hpp).
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "veltoaudio_protocol/audio_channel.hpp"
#include "veltobase/result.hpp"
#include "veltocore/ast/program.hpp"
#include "veltocore/channels/system_channel.hpp"
#include "veltocore/channels/video_channel.hpp"
#include "veltocore/start/player_threads.hpp"
#include "veltogfx_protocol/gfx_channel.hpp"

namespace velto::core {

class Debugger;
class Interpreter;
struct InterpreterOptions;

struct InterpreterEnds {
    std::shared_ptr<gfxproto::GfxMessageChannel> graphics;
    std::shared_ptr<audioproto::AudioMessageChannel> audio;
    std::shared_ptr<system::SystemMessageChannel> system;
    std::shared_ptr<VideoMessageChannel> video;  // none: no video bus
};

class NetState;

// The room of a networked run and the local player's slot in it.
struct NetworkedRun {
    std::shared_ptr<NetState> net;
    std::uint8_t slot = 0;
};

struct StartedInterpreter {
    PlayerThread thread;
    // The run's stop flag, for the host loop.
    std::shared_ptr<std::atomic<bool>> stop;
};

// The options of an interpreter on the ends; file access and sandbox are the caller's to add.
[[nodiscard]] InterpreterOptions interpreter_options(const InterpreterEnds& ends);

// Starts the thread (named `name` in failure reports) that runs the program on the interpreter
// to its end, its BASIC threads and timers included, and then releases both. Fails only when
// the thread cannot be created.
[[nodiscard]] Result<StartedInterpreter> start_interpreter_thread(
    std::string name, ast::Program program, std::shared_ptr<Interpreter> interpreter);

// Builds the interpreter (a networked one for a room) and starts the interpreter thread, which
// runs the program and then releases the program and the interpreter. A debugger, when given, is
// installed before the thread starts; a window title (a cart's game name) names every window the
// game asks for; a save folder (a cart game's) takes what the game writes. Fails only when the
// thread cannot be created.
[[nodiscard]] Result<StartedInterpreter> start_game_interpreter(
    ast::Program program, const InterpreterEnds& ends, const std::filesystem::path& game_folder,
    std::shared_ptr<Debugger> debugger = nullptr,
    std::optional<NetworkedRun> networked = std::nullopt,
    std::optional<std::string> window_title = std::nullopt,
    const std::optional<std::filesystem::path>& save_folder = std::nullopt);

}  // namespace velto::core
