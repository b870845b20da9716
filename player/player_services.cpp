// The engines of this build. The graphics engine, the audio engine, video decoding and the store
// are not built yet: creating the graphics engine fails as a window that cannot be opened does
// (the host loop then serves graphics traffic on the terminal), audio fails to start (the run goes
// on without sound), and the video service answers every request with an error.
#include <chrono>
#include <thread>

#include "veltocore/start/engines.hpp"

namespace velto::core {
namespace {

constexpr std::string_view kNoVideo = "Video playback is not available in this build";

void answer_video_request(VideoRequest& request) {
    const auto name = std::visit(
        [](const auto& command) -> std::string {
            if constexpr (requires { command.name; })
                return command.name;
            else
                return {};
        },
        request.command.as_variant());
    if (std::holds_alternative<video::LoadVideo>(request.command))
        (void)request.reply.send(video::VideoLoadError{name, std::string(kNoVideo)});
    else
        (void)request.reply.send(video::VideoError{name, std::string(kNoVideo)});
}

void serve_video_without_decoder(VideoServiceEndpoint service,
                                 std::shared_ptr<gfxproto::GfxMessageChannel>,
                                 std::shared_ptr<audioproto::AudioMessageChannel>) {
    // The channel offers no wait on the service side, so it is polled; the thread lives as long
    // as the process, like the real service.
    for (;;) {
        (void)service.drain_commands();
        for (VideoRequest& request : service.drain_requests()) answer_video_request(request);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

}  // namespace

std::string_view provider_name(StoreProvider provider) {
    switch (provider) {
        case StoreProvider::Apple:
            return "Apple";
        case StoreProvider::Google:
            return "Google";
        case StoreProvider::IapServer:
            return "IapServer";
    }
    return "IapServer";
}

PlayerServices default_player_services() {
    PlayerServices services;
    // No graphics engine: window requests are answered "not initialized" and the run is served
    // on the terminal.
    services.create_graphics_engine = nullptr;
    services.create_audio_engine = []() -> Result<std::unique_ptr<AudioEngine>> {
        return make_error("this build has no audio engine yet");
    };
    services.run_video_service = serve_video_without_decoder;
    return services;
}

}  // namespace velto::core
