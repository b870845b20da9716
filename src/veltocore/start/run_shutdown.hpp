// The end of a run on the main thread: once the host loop has decided that the run is over, it
// keeps the channels moving (draining and dropping everything, so that blocked senders go on)
// until the interpreter thread has ended, then joins it, or detaches it when it does not end in
// time.
#pragma once

#include <chrono>

#include "veltoaudio_protocol/audio_channel.hpp"
#include "veltocore/channels/system_channel.hpp"
#include "veltocore/start/player_threads.hpp"
#include "veltogfx_protocol/gfx_channel.hpp"

namespace velto::core {

inline constexpr std::chrono::milliseconds kInterpreterExitLimit{2000};
inline constexpr std::chrono::milliseconds kFinalDrainStep{10};

// Drops what arrives on the three channels every 10 ms while the thread runs, for at most
// `limit`; then joins the thread (its outcome is discarded) or detaches it with "[veltoplayer]
// Interpreter thread didn't exit in time, detaching". True when the thread was joined.
bool finish_interpreter_thread(gfxproto::GfxHost& graphics, audioproto::AudioHost& audio,
                               system::SystemHost& system, PlayerThread& thread,
                               std::chrono::milliseconds limit = kInterpreterExitLimit);

}  // namespace velto::core
