// The neighbour services that the interpreter holds: the channels to the host and the engines,
// the graphics, audio and video buses, the sprite world and pattern runtime, the debugger, the
// network state, file access and the BASIC file handle table.
//
// The channels and the files come from their own components. The buses, the sprite world, the
// pattern runtime, the debugger and the network state belong to subsystems that are still being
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
using SystemRequestSink = SystemMessageChannel;
using BasicFileHandles = FileHandleTable<Value>;

// A system channel without a host: every command is kept, a blocking request is answered with
// an Error event. Serves tests and runs without a host loop.
class RecordingSystemSink final : public SystemMessageChannel {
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

// One cell of a tile map with a tile or metadata.
struct MapCell {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t tile = -1;
    std::optional<std::string> meta;
};

class GraphicsBus {
  public:
    // Without a channel no engine is attached: plain sends are dropped and blocking requests
    // fail.
    GraphicsBus(GraphicsChannelHandle channel, std::shared_ptr<FileAccess> files)
        : channel_(std::move(channel)), files_(std::move(files)) {}

    Status send(gfxproto::GfxCommand command);
    Result<gfxproto::GfxEvent> send_and_wait(gfxproto::GfxCommand command);

    // Creates the 640 x 480 window unless a screen exists; the reply is not looked at.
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

    // The cells with a tile or metadata inside the rectangle; no maps exist in the stand-in.
    Result<std::vector<MapCell>> map_cells_in_range(std::uint8_t layer, std::int32_t x1,
                                                    std::int32_t y1, std::int32_t x2,
                                                    std::int32_t y2);

    // The points the engine holds for a registered mutation; none in the stand-in unless set.
    [[nodiscard]] std::optional<std::vector<Point2I>> mutation_points(std::string_view name) const;
    void set_mutation_points(std::string name, std::vector<Point2I> points);

  private:
    GraphicsChannelHandle channel_;
    std::shared_ptr<FileAccess> files_;
    std::atomic<bool> screen_{false};
    std::mutex frame_mutex_;
    std::atomic<int> frame_depth_{0};
    Palette palette_;
    mutable std::mutex mutex_;
    std::vector<std::pair<std::string, std::vector<Point2I>>> mutation_points_;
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

// ---- sprite world and pattern runtime (waiting for the sprite world subsystem)

struct SpriteRecord {
    gfxproto::SetSprite state;  // what SetSprite sends for the sprite
    std::string tag;
    std::vector<std::string> behaviors;
};

struct CollisionRecord {
    std::uint16_t sprite = 0;
    std::int32_t other = -1;  // -1: a boundary
    std::string boundary;
    std::string side;
};

class SpriteWorld {
  public:
    struct Snapshot {
        std::map<std::uint16_t, SpriteRecord> sprites;
        std::size_t boundaries = 0;
    };

    [[nodiscard]] Snapshot snapshot() const;
    void restore_snapshot(Snapshot snapshot);
    [[nodiscard]] std::vector<SpriteRecord> clone_sprites() const;
    void put_sprite(SpriteRecord sprite);
    void remove_sprite(std::uint16_t id);
    void remove_behavior(std::uint16_t id, std::string_view behavior);
    void add_boundary();
    void clear_boundaries();
    [[nodiscard]] std::size_t boundary_count() const;
    [[nodiscard]] std::vector<std::uint16_t> sprites_with_tag(std::string_view tag) const;
    [[nodiscard]] std::vector<std::pair<std::uint16_t, std::uint16_t>> overlapping_pairs() const;
    [[nodiscard]] std::vector<CollisionRecord> collisions() const;
    // The stand-in computes no contacts; the sprite statements record them.
    void set_contacts(std::vector<std::pair<std::uint16_t, std::uint16_t>> pairs,
                      std::vector<CollisionRecord> collisions);

  private:
    mutable std::mutex mutex_;
    Snapshot state_;
    std::vector<std::pair<std::uint16_t, std::uint16_t>> pairs_;
    std::vector<CollisionRecord> collisions_;
};

class PatternRuntime {
  public:
    struct Snapshot {
        std::set<std::uint16_t> patterned_sprites;
    };

    std::atomic<bool> tick_stop{false};
    std::atomic<bool> tick_started{false};
    std::atomic<std::uint64_t> global_tick{0};

    [[nodiscard]] std::uint64_t tick_count(std::optional<std::uint8_t> /*player_slot*/) const {
        return global_tick.load();
    }
    [[nodiscard]] Snapshot snapshot_patterns() const;
    void restore_patterns(Snapshot snapshot);
    void set_sprite_pattern(std::uint16_t id);
    void clear_sprite_pattern(std::uint16_t id);
    [[nodiscard]] bool has_pattern(std::uint16_t id) const;

  private:
    mutable std::mutex mutex_;
    Snapshot state_;
};

// ---- debugger (waiting for the debugger subsystem)

class Debugger {
  public:
    virtual ~Debugger() = default;
    virtual bool should_pause(const std::string* file, std::uint64_t line,
                              std::uint64_t column) = 0;
    virtual void pause(const ast::Statement& statement, Interpreter& interpreter) = 0;
};

// ---- network state (waiting for the network services)

struct NetState {
    std::shared_ptr<PatternRuntime> pattern_runtime = std::make_shared<PatternRuntime>();
    std::shared_ptr<SpriteWorld> sprite_world = std::make_shared<SpriteWorld>();

    void register_host_routine(std::string as_name, std::string routine);
    void register_player_routine(std::string_view event, std::string routine, std::string as_name);
    [[nodiscard]] std::vector<std::pair<std::string, std::string>> player_routines(
        std::string_view event) const;
    [[nodiscard]] std::optional<std::string> host_routine(std::string_view as_name) const;

  private:
    mutable std::mutex mutex_;
    std::map<std::string, std::string, std::less<>> host_routines_;
    std::map<std::string, std::vector<std::pair<std::string, std::string>>, std::less<>>
        player_routines_;
};

// The preprocessor's line map is never attached (statements already carry their source lines).
struct LineMapHandle {};

}  // namespace velto::core
