// The neighbour services that the interpreter holds: the channels to the host and the engines,
// the graphics, audio and video buses, the sprite world and pattern runtime, the debugger, the
// network state, file access and the BASIC file handle table.
//
// The channels, the files, the sprite world, the pattern runtime and the network state come from
// their own components. The buses and the debugger belong to subsystems that are still being
// built; until each lands this header gives a small in-process stand-in with only the operations
// the interpreter core uses, each marked "waiting for ...". When the real component lands, its
// header replaces the stand-in here and the statement handlers stay as they are.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "veltoaudio_protocol/audio_channel.hpp"
#include "veltobase/result.hpp"
#include "veltocore/channels/system_channel.hpp"
#include "veltocore/channels/video_channel.hpp"
#include "veltocore/eval/palette.hpp"
#include "veltocore/files/file_access.hpp"
#include "veltocore/files/file_handle_table.hpp"
#include "veltocore/files/vfs_client_file_access.hpp"
#include "veltocore/graphics/bus_tables.hpp"
#include "veltocore/net/net_state.hpp"
#include "veltocore/sprites/pattern_runtime.hpp"
#include "veltocore/sprites/sprite_world.hpp"
#include "veltocore/value/value.hpp"
#include "veltogfx_protocol/gfx_channel.hpp"

namespace velto::ast {
struct Statement;
}

namespace velto::core {

class Interpreter;

using GraphicsChannelHandle = std::shared_ptr<gfxproto::GfxMessageChannel>;
using AudioChannelHandle = std::shared_ptr<audioproto::AudioMessageChannel>;
using VideoChannelHandle = std::shared_ptr<VideoMessageChannel>;
// The interpreter's end of the system channel: reports, exit and blocking requests.
using SystemCommand = system::SystemCommand;
using SystemEvent = system::SystemEvent;
using SystemRequestSink = system::SystemMessageChannel;
using BasicFileHandles = FileHandleTable<Value>;

// A system channel without a host: every command is kept, a blocking request is answered with
// an Error event. Serves tests and runs without a host loop.
class RecordingSystemSink final : public system::SystemMessageChannel {
  public:
    Status send(SystemCommand command) override;
    Result<SystemEvent> send_blocking(SystemCommand command) override;
    Result<std::optional<SystemEvent>> try_recv_event() override;
    Result<SystemEvent> recv_event() override;

    [[nodiscard]] std::vector<SystemCommand> commands() const;
    [[nodiscard]] std::vector<ErrorReport> reports() const;

  private:
    mutable std::mutex mutex_;
    std::vector<SystemCommand> commands_;
};

// ---- graphics bus (waiting for the graphics statements subsystem)

struct CompiledShader {
    std::string wgsl;
};

// The tables it keeps for builtins (images, maps, scroll offsets, mutation points) are real.
class GraphicsBus : public GraphicsBusTables {
  public:
    // Without a channel no engine is attached: plain sends are dropped and blocking requests
    // fail.
    GraphicsBus(GraphicsChannelHandle channel, std::shared_ptr<FileAccess> files)
        : channel_(std::move(channel)), files_(std::move(files)) {}

    Status send(gfxproto::GfxCommand command);
    Result<gfxproto::GfxEvent> send_and_wait(gfxproto::GfxCommand command);

    // The 640 x 480 screen of a program without SCREEN, unless a screen exists.
    Status init_default_screen();
    [[nodiscard]] bool is_screen_initialized() const { return screen_.load(); }
    void mark_screen_initialized() { screen_.store(true); }

    Result<CompiledShader> compile_shader_block(std::string_view name) {
        return CompiledShader{"// " + std::string(name)};
    }
    Status create_shader(std::string_view, const CompiledShader&) { return ok_status(); }
    // Takes the shader off when `shader` is none.
    Status set_sprite_shader(std::uint16_t id, std::optional<std::string> shader);
    Status set_layer_shader(std::uint8_t id, std::optional<std::string> shader);

    [[nodiscard]] bool in_frame() const { return frame_depth_.load() > 0; }
    Status begin_frame();
    Status end_frame();
    [[nodiscard]] int frame_depth() const { return frame_depth_.load(); }

    [[nodiscard]] Palette& palette() noexcept { return palette_; }

  private:
    // A blocking request whose answer only says whether it worked; fine without an engine.
    Status request(gfxproto::GfxCommand command);

    GraphicsChannelHandle channel_;
    std::shared_ptr<FileAccess> files_;
    std::atomic<bool> screen_{false};
    std::mutex frame_mutex_;
    std::atomic<int> frame_depth_{0};
    Palette palette_;
};

// ---- audio and video buses (waiting for the audio and video services)

class AudioBus {
  public:
    AudioBus(AudioChannelHandle channel, std::shared_ptr<FileAccess> files)
        : channel_(std::move(channel)), files_(std::move(files)) {}
    Status stop_all() {
        stops_.fetch_add(1);
        return ok_status();
    }
    [[nodiscard]] int stop_count() const { return stops_.load(); }

  private:
    AudioChannelHandle channel_;
    std::shared_ptr<FileAccess> files_;
    std::atomic<int> stops_{0};
};

class VideoBus {
  public:
    VideoBus(VideoChannelHandle channel, std::shared_ptr<FileAccess> files)
        : channel_(std::move(channel)), files_(std::move(files)) {}

  private:
    VideoChannelHandle channel_;
    std::shared_ptr<FileAccess> files_;
};

// ---- debugger (waiting for the debugger subsystem)

class Debugger {
  public:
    virtual ~Debugger() = default;
    virtual bool should_pause(const std::string* file, std::uint64_t line,
                              std::uint64_t column) = 0;
    virtual void pause(const ast::Statement& statement, Interpreter& interpreter) = 0;
};

// The preprocessor's line map is never attached (statements already carry their source lines).
struct LineMapHandle {};

}  // namespace velto::core
