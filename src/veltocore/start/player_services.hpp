// The engines and services that a run drives from the main thread, as the host loop and the game
// start see them: the graphics engine with its renderer, the audio engine, the video service and
// the in-app store. Each is an interface; `PlayerServices` says how this build makes them, so a
// real engine plugs in by changing the factory alone, never the loop.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "veltoaudio_protocol/audio_channel.hpp"
#include "veltobase/result.hpp"
#include "veltocore/channels/system_channel.hpp"
#include "veltocore/channels/video_channel.hpp"
#include "veltogfx_protocol/gfx_channel.hpp"

namespace velto::core {

using audioproto::AudioCommand;
using audioproto::AudioEvent;
using gfxproto::GfxCommand;
using gfxproto::GfxEvent;

struct LoginCredentials {
    std::string username;
    std::string password;
};

// The graphics engine and its GPU renderer, owned by the main thread. It exists once the first
// window request has created it.
class GraphicsEngine {
  public:
    struct Outcome {
        std::vector<GfxEvent> events;  // produced while executing
        std::optional<GfxEvent> reply;
    };

    virtual ~GraphicsEngine() = default;
    // Pumps the window's input and gives the events pending since the last call. Never blocks.
    virtual std::vector<GfxEvent> poll_events() = 0;
    virtual Outcome handle_command(GfxCommand command) = 0;
    // Composes the frame (transitions, layers, typewriter, sprites); does not present.
    virtual void render_frame() = 0;
    // BeginFrame commands not yet closed by EndFrame; 0 when no frame is open.
    [[nodiscard]] virtual std::uint32_t frame_depth() const = 0;
    // The renderer presents the composed frame on the window.
    virtual void present() = 0;
    // Finished pixel reads become PixelsReady (or Error) pending events.
    virtual void collect_pixel_reads() = 0;
    // The engine's pending events, leaving the list empty.
    virtual std::vector<GfxEvent> take_pending_events() = 0;
    // Modal questions; the loop serves nothing while one is shown.
    virtual bool confirm_exit_dialog() = 0;
    virtual std::optional<LoginCredentials> show_login_dialog() = 0;
    // Per-frame profile, used only while profiling is on.
    virtual void profiler_begin_frame() = 0;
    virtual void profiler_end_frame() = 0;
    // Averages since the last report, then the report's text; the figures start again.
    virtual std::string take_profile_report() = 0;
};

// The audio engine, owned by the main thread; absent when audio could not start.
class AudioEngine {
  public:
    struct Outcome {
        std::optional<AudioEvent> reply;  // absent for commands without one
        std::vector<AudioEvent> events;
    };

    virtual ~AudioEngine() = default;
    // Runs one command on the calling thread, then advances the engine.
    virtual Outcome handle_command(AudioCommand command) = 0;
    // Advances by the wall-clock time since the last call: scheduled events, fades, finished
    // sounds.
    virtual std::vector<AudioEvent> update() = 0;
};

// A request to the purchase client.
namespace iap {
struct Login {
    std::variant<std::string, LoginCredentials> with;  // a login text, or the dialog's entries
};
struct Purchase {
    std::string product_id;
};
struct Restore {};
struct Logout {};
}  // namespace iap
using IapCommand = std::variant<iap::Login, iap::Purchase, iap::Restore, iap::Logout>;

// The purchase client's command queue. Queueing never blocks; false once the client has ended.
class PurchaseSender {
  public:
    virtual ~PurchaseSender() = default;
    virtual bool send(IapCommand command) = 0;
};

// What the game start reads of a game's "iap.json".
enum class StoreProvider { Apple, Google, IapServer };

struct StoreSetup {
    std::optional<StoreProvider> desktop_provider;
    std::optional<std::string> server_endpoint;  // the "iapServer" section's endpoint
};

// The in-app store of the run.
class StoreServices {
  public:
    virtual ~StoreServices() = default;
    // Parses the text of "iap.json" and picks the provider of the desktop player.
    virtual Result<StoreSetup> configure(std::string_view iap_json) = 0;
    // Serves the file's products locally (Apple and Google providers): fills the process-wide
    // store and marks it available. Gives the number of products.
    virtual std::size_t serve_local_products() = 0;
    // Starts the client of the game's store server on a thread of its own.
    virtual std::shared_ptr<PurchaseSender> spawn_client(
        const std::string& endpoint, std::shared_ptr<system::SystemEventSink> events) = 0;
};

[[nodiscard]] std::string_view provider_name(StoreProvider provider);

// Serves the video channel for the rest of the process; never returns.
using VideoServiceBody =
    std::function<void(VideoServiceEndpoint service, std::shared_ptr<gfxproto::GfxMessageChannel>,
                       std::shared_ptr<audioproto::AudioMessageChannel>)>;

// How this build makes each engine and service.
struct PlayerServices {
    // Makes the GPU renderer and the graphics engine around it; the error text is shown to the
    // user ("Failed to create GfxEngine: ...").
    std::function<Result<std::unique_ptr<GraphicsEngine>>()> create_graphics_engine;
    // Starts audio output; on failure the run goes on without audio.
    std::function<Result<std::unique_ptr<AudioEngine>>()> create_audio_engine;
    VideoServiceBody run_video_service;
    // None: this build has no store, and "iap.json" is not read.
    std::shared_ptr<StoreServices> store;
};

// The engines of this build.
[[nodiscard]] PlayerServices default_player_services();

}  // namespace velto::core
