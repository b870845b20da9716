// The neighbour services that the interpreter holds: graphics, audio and video buses, the sprite
// world and pattern runtime, the debugger, the network state, file access and the BASIC file
// handle table, and the system request sink.
//
// Most of them belong to subsystems that are still being built. Until each lands, this header
// gives a small in-process stand-in with only the operations the interpreter core uses; every
// stand-in is marked "waiting for ...". When the real component lands, its header replaces the
// stand-in here and nothing else in the interpreter changes.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "veltobase/result.hpp"
#include "veltocore/eval/error_report.hpp"
#include "veltocore/graphics/bus_tables.hpp"
#include "veltocore/net/net_state.hpp"
#include "veltocore/sprites/pattern_runtime.hpp"
#include "veltocore/sprites/sprite_world.hpp"
#include "veltocore/value/value.hpp"

namespace velto::ast {
struct Statement;
}

namespace velto::core {

class Interpreter;

// Waiting for the channels of the protocol component: the interpreter hands these handles on to
// the buses unchanged and never looks inside.
using GraphicsChannelHandle = std::shared_ptr<void>;
using AudioChannelHandle = std::shared_ptr<void>;
using VideoChannelHandle = std::shared_ptr<void>;

// ---- system channel (waiting for the protocol component's SystemChannel)

struct ExitCommand {
    std::int32_t code = 0;
};
struct RuntimeErrorCommand {
    ErrorReport report;
};
// A purchase, restore, login or logout request of the purchase statements.
struct PurchaseCommand {
    std::string kind;
    std::string product;
};
using SystemCommand = std::variant<ExitCommand, RuntimeErrorCommand, PurchaseCommand>;

// The reply to a blocking system request, returned unchanged to the caller.
struct SystemEvent {
    std::string kind;
    std::string text;
};

class SystemRequestSink {
  public:
    virtual ~SystemRequestSink() = default;
    // Enqueues without waiting; an error text when the channel is closed.
    virtual Status send(SystemCommand command) = 0;
    // Sends and waits for the one reply.
    virtual Result<SystemEvent> send_blocking(SystemCommand command) = 0;
};

// A sink that keeps every command; replies to blocking requests with an empty event. Serves
// tests and runs without a host.
class RecordingSystemSink : public SystemRequestSink {
  public:
    Status send(SystemCommand command) override {
        std::lock_guard lock(mutex_);
        commands_.push_back(std::move(command));
        return ok_status();
    }
    Result<SystemEvent> send_blocking(SystemCommand command) override {
        std::lock_guard lock(mutex_);
        commands_.push_back(std::move(command));
        return SystemEvent{};
    }
    [[nodiscard]] std::vector<SystemCommand> commands() const {
        std::lock_guard lock(mutex_);
        return commands_;
    }
    [[nodiscard]] std::vector<ErrorReport> reports() const {
        std::vector<ErrorReport> out;
        for (const SystemCommand& command : commands())
            if (const auto* error = std::get_if<RuntimeErrorCommand>(&command))
                out.push_back(error->report);
        return out;
    }

  private:
    mutable std::mutex mutex_;
    std::vector<SystemCommand> commands_;
};

// ---- file access (waiting for the files component)

class FileAccess {
  public:
    virtual ~FileAccess() = default;
    virtual Result<std::string> read_text(std::string_view path) = 0;
    virtual Status write_text(std::string_view path, std::string_view text) = 0;
    virtual bool exists(std::string_view path) = 0;
    virtual Result<std::string> read_base64(std::string_view path) = 0;
    virtual Result<std::vector<std::uint8_t>> read_bytes(std::string_view path) = 0;
};

// Waiting for the files component's SandboxFileAccess: paths joined to the root when one is
// given, no confinement checks yet.
std::shared_ptr<FileAccess> make_sandbox_file_access(std::optional<std::string> root);

using VfsRequestCallback = std::function<Result<std::string>(std::string_view request)>;

// Waiting for the files component: the BASIC handle table and DATA blocks.
class FileHandleTable {};

// ---- graphics bus (waiting for the graphics statements subsystem)

struct CompiledShader {
    std::string wgsl;
};

// The tables it keeps for builtins (images, maps, scroll offsets, mutation points) are real.
class GraphicsBus : public GraphicsBusTables {
  public:
    GraphicsBus(GraphicsChannelHandle channel, std::shared_ptr<FileAccess> files)
        : channel_(std::move(channel)), files_(std::move(files)) {}

    Status init_default_screen() {
        screen_.store(true);
        return ok_status();
    }
    [[nodiscard]] bool is_screen_initialized() const { return screen_.load(); }
    Result<CompiledShader> compile_shader_block(std::string_view name) {
        return CompiledShader{"// " + std::string(name)};
    }
    Status create_shader(std::string_view, const CompiledShader&) { return ok_status(); }
    [[nodiscard]] bool in_frame() const { return frame_depth_.load() > 0; }
    void begin_frame() { frame_depth_.fetch_add(1); }
    Status end_frame() {
        if (frame_depth_.load() == 0) return make_error("No frame is open");
        frame_depth_.fetch_sub(1);
        return ok_status();
    }
    [[nodiscard]] int frame_depth() const { return frame_depth_.load(); }

  private:
    GraphicsChannelHandle channel_;
    std::shared_ptr<FileAccess> files_;
    std::atomic<bool> screen_{false};
    std::atomic<int> frame_depth_{0};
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
