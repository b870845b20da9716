// The game's interpreter: built on the interpreter ends of the run's channels, with its file
// access confined to the game folder, and started on the interpreter thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>

#include "veltoaudio_protocol/audio_channel.hpp"
#include "veltobase/result.hpp"
#include "veltocore/ast/program.hpp"
#include "veltocore/channels/system_channel.hpp"
#include "veltocore/channels/video_channel.hpp"
#include "veltocore/start/player_threads.hpp"
#include "veltogfx_protocol/gfx_channel.hpp"

namespace velto::core {

class Debugger;

struct InterpreterEnds {
    std::shared_ptr<gfxproto::GfxChannel> graphics;
    std::shared_ptr<audioproto::AudioChannel> audio;
    std::shared_ptr<system::SystemChannel> system;
    std::shared_ptr<VideoChannel> video;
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

// Builds the interpreter (a networked one for a room) and starts the interpreter thread, which
// runs the program and then releases the program and the interpreter. A debugger, when given, is
// installed before the thread starts. Fails only when the thread cannot be created.
[[nodiscard]] Result<StartedInterpreter> start_game_interpreter(
    ast::Program program, const InterpreterEnds& ends, const std::filesystem::path& game_folder,
    std::shared_ptr<Debugger> debugger = nullptr,
    std::optional<NetworkedRun> networked = std::nullopt);

}  // namespace velto::core
