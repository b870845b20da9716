// The game's interpreter: built on the interpreter ends of the run's channels, with its file
// access confined to the game folder, and started on the interpreter thread.
//
// This header names the channels only by declaration, so that the interpreter's own headers and
// the channel headers never meet in one file while the interpreter still carries stand-ins of
// the system messages.
#pragma once

#include <atomic>
#include <filesystem>
#include <memory>

#include "veltobase/result.hpp"
#include "veltocore/ast/program.hpp"
#include "veltocore/start/player_threads.hpp"

namespace velto {
template <typename Traits>
class Channel;
}
namespace velto::gfxproto {
struct GfxChannelTraits;
}
namespace velto::audioproto {
struct AudioChannelTraits;
}

namespace velto::core {

struct SystemChannelTraits;
struct VideoChannelTraits;

struct InterpreterEnds {
    std::shared_ptr<Channel<gfxproto::GfxChannelTraits>> graphics;
    std::shared_ptr<Channel<audioproto::AudioChannelTraits>> audio;
    std::shared_ptr<Channel<SystemChannelTraits>> system;
    std::shared_ptr<Channel<VideoChannelTraits>> video;
};

struct StartedInterpreter {
    PlayerThread thread;
    // The run's stop flag, for the host loop.
    std::shared_ptr<std::atomic<bool>> stop;
};

// Builds the interpreter and starts the interpreter thread, which runs the program and then
// releases the program and the interpreter. Fails only when the thread cannot be created.
[[nodiscard]] Result<StartedInterpreter> start_game_interpreter(
    ast::Program program, const InterpreterEnds& ends, const std::filesystem::path& game_folder);

}  // namespace velto::core
