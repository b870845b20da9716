// The engines and services that a run drives from the main thread, as the host loop and the game
// start see them: the graphics engine (veltogfx/graphics_engine.hpp), the audio engine
// (veltoaudio/audio_engine.hpp), the video service and the in-app store. Each is an interface;
// `PlayerServices` says how a run makes them. The executable's factory (player/engine_factory.cpp)
// is the only code that knows the concrete backends, so a real engine plugs in by changing that
// factory alone, never the loop.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "veltoaudio/audio_engine.hpp"
#include "veltoaudio_protocol/audio_channel.hpp"
#include "veltobase/result.hpp"
#include "veltocore/channels/system_channel.hpp"
#include "veltocore/channels/video_channel.hpp"
#include "veltogfx/graphics_engine.hpp"
#include "veltogfx_protocol/gfx_channel.hpp"

namespace velto::core {

using audioproto::AudioCommand;
using audioproto::AudioEvent;
using gfxproto::GfxCommand;
using gfxproto::GfxEvent;

using audio::AudioEngine;
using gfx::GraphicsEngine;
using gfx::LoginCredentials;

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

// The store's answer to one command, called once from the client's thread: the server's
// result, or a failure when the command could not be sent, the server refused it or asked for a
// login, or the connection ended first.
using StoreAnswer = std::function<void(system::SystemEvent)>;

// The purchase client's command queue. Queueing never blocks; false (and no answer) once the
// client has ended.
class PurchaseSender {
  public:
    virtual ~PurchaseSender() = default;
    virtual bool send(IapCommand command, StoreAnswer answer) = 0;
    bool send(IapCommand command) { return send(std::move(command), StoreAnswer{}); }
    // The run is ending: every answer still owed is given now, as a failure.
    virtual void drop_answers() {}
};

// The failure answer to a command, with its reason: a PurchaseResult, RestoreResult or
// LoginResult carrying the text, or a LogoutResult without success.
[[nodiscard]] system::SystemEvent store_failure(const IapCommand& command, std::string reason);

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

// How a run makes each engine and service. The executable's factory fills it in
// (player/engine_factory.cpp); tests hand in their own.
struct PlayerServices {
    // Makes the GPU renderer and the graphics engine around it; the error text is shown to the
    // user ("Failed to create GfxEngine: ...").
    std::function<Result<std::unique_ptr<GraphicsEngine>>()> create_graphics_engine;
    // Starts audio output; on failure the run goes on without audio.
    std::function<Result<std::unique_ptr<AudioEngine>>()> create_audio_engine;
    VideoServiceBody run_video_service;
    // None: this build has no store, and "iap.json" is not read.
    std::shared_ptr<StoreServices> store;
    // The graphics engine opens real windows on a display: the splash shows before the game.
    bool display = false;
    // The audio engine's last shutdown runs on a thread of its own that the process does not
    // wait for: closing a sound device waits until the device has played out what it still
    // holds (SDL2 waits two more buffers, about 50 ms), which after everything was halted is
    // only silence. Set by the executable, whose process ends right after the run.
    bool audio_shutdown_in_background = false;
};

}  // namespace velto::core
