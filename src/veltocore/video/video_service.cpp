#include "veltocore/video/video_service.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <span>
#include <thread>
#include <utility>
#include <vector>

#include "veltocache/base64.hpp"
#include "veltocore/video/video_load.hpp"
#include "veltocore/video/video_playback.hpp"
#include "veltomedia/media_log.hpp"

namespace velto::core {
namespace {

namespace audio = audioproto;

class SteadyPlaybackClock final : public PlaybackClock {
  public:
    TimePoint now() override { return Clock::now(); }
    void sleep_until(TimePoint when) override { std::this_thread::sleep_until(when); }
    void sleep_for(Duration duration) override { std::this_thread::sleep_for(duration); }
};

std::int64_t seek_target(double seconds) {
    // Saturating to unsigned 64 bits; the maximum's bit pattern is -1, no request.
    const double us = seconds * 1'000'000.0;
    if (!(us > 0)) return 0;
    if (us >= 18446744073709551615.0) return PlaybackControl::kNoSeek;
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(us));
}

}  // namespace

std::optional<std::vector<std::uint8_t>> wav_after(const std::vector<std::uint8_t>& wav,
                                                   double seconds) {
    constexpr std::size_t kHeader = 44;     // as pcm_to_wav_bytes writes it
    constexpr std::size_t kFrameBytes = 4;  // 16-bit stereo
    constexpr double kRate = 44100;
    if (wav.size() < kHeader) return std::nullopt;
    const std::size_t frames = (wav.size() - kHeader) / kFrameBytes;
    const double skip = std::floor(std::max(0.0, seconds) * kRate);
    if (!(skip < static_cast<double>(frames))) return std::nullopt;
    const std::size_t from = kHeader + static_cast<std::size_t>(skip) * kFrameBytes;
    return pcm_to_wav_bytes(std::span(wav).subspan(from, kHeader + frames * kFrameBytes - from));
}

PlaybackClock& PlaybackClock::steady() {
    static SteadyPlaybackClock clock;
    return clock;
}

std::string video_audio_handle(const std::string& name) {
    return "__video_audio_" + name;
}

VideoService::VideoService(VideoServiceEndpoint endpoint, GfxChannelHandle graphics,
                           AudioChannelPtr audio, PlaybackClock& clock)
    : endpoint_(std::move(endpoint)),
      graphics_(std::move(graphics)),
      audio_(std::move(audio)),
      clock_(clock) {}

VideoService::~VideoService() {
    for (auto& [name, playback] : playbacks_) {
        playback.control->stop.store(true);
        (void)playback.thread.join();
    }
}

void VideoService::turn() {
    for (VideoRequest& request : endpoint_.drain_requests()) {
        if (const auto* load = std::get_if<video::LoadVideo>(&request.command.as_variant()))
            (void)request.reply.send(this->load(*load));
        else
            (void)request.reply.send(video::VideoError{{}, "Unexpected blocking request"});
    }
    for (VideoCommand& command : endpoint_.drain_commands()) {
        std::visit(
            [&](const auto& c) {
                using T = std::decay_t<decltype(c)>;
                if constexpr (std::is_same_v<T, video::Play>) play(c);
                if constexpr (std::is_same_v<T, video::Pause>) pause(c);
                if constexpr (std::is_same_v<T, video::Resume>) resume(c);
                if constexpr (std::is_same_v<T, video::Stop>) stop(c);
                if constexpr (std::is_same_v<T, video::Seek>) seek(c);
                // A LoadVideo that is not a request is dropped.
            },
            command.as_variant());
    }
    forward_events();
    clean_up();
}

void VideoService::wait() {
    if (playbacks_.empty())
        endpoint_.wait_for_work(std::chrono::hours(1));
    else
        endpoint_.wait_for_work(std::chrono::milliseconds(2));
}

VideoEvent VideoService::load(const video::LoadVideo& load) {
    const media::MediaLogScope log_scope("[veltovideo]");
    Result<std::vector<std::uint8_t>> bytes = video_load_bytes(load);
    if (!bytes) return video::VideoLoadError{load.name, bytes.error()};
    Result<VideoEntry> entry = load_video_entry(load.name, std::move(bytes).value());
    if (!entry) return video::VideoLoadError{load.name, entry.error()};
    const VideoEntry& e = *entry;
    video::VideoLoaded loaded{load.name,       e.width,     e.height,
                              e.duration_secs, e.framerate, e.has_audio};
    videos_[load.name] = std::make_shared<const VideoEntry>(std::move(entry).value());
    return loaded;
}

void VideoService::halt(const std::string& name) {
    auto found = playbacks_.find(name);
    if (found == playbacks_.end()) return;
    Playback playback = std::move(found->second);
    playbacks_.erase(found);
    playback.control->stop.store(true);
    (void)playback.thread.join();
}

void VideoService::play(const video::Play& play) {
    halt(play.name);
    const auto found = videos_.find(play.name);
    if (found == videos_.end()) {
        (void)endpoint_.send_event(
            video::VideoError{play.name, "Video '" + play.name + "' not loaded"});
        return;
    }
    std::shared_ptr<const VideoEntry> entry = found->second;
    const std::string handle = video_audio_handle(play.name);
    const bool with_sound = !play.mute && entry->has_audio && entry->audio_wav && audio_;
    if (with_sound) {
        (void)audio_->send_blocking(
            audio::LoadAudioData{handle, cache::base64_encode(*entry->audio_wav), std::nullopt,
                                 audioproto::AudioFormat::Wav});
    }
    auto control = std::make_shared<PlaybackControl>();
    auto events = std::make_shared<PlaybackEvents>();
    const PlaybackRequest request{play.layer, play.width, play.height, play.loop};
    Result<PlayerThread> thread = PlayerThread::start(
        "video-play-" + play.name,
        [events, entry, graphics = graphics_, control, request, &clock = clock_] {
            run_video_playback(*events, *entry, *graphics, *control, request, clock);
        });
    if (!thread) {
        // Not fatal: the game hears of it through WAITVIDEO.
        (void)endpoint_.send_event(
            video::VideoError{play.name, "Failed to spawn video playback thread"});
        return;
    }
    if (with_sound) send_audio(audio::PlayWav{handle, 1.0f, 0.0f, 0.0f, false});
    playbacks_[play.name] = Playback{std::move(control), std::move(thread).value(), with_sound};
    receivers_[play.name] = std::move(events);
}

void VideoService::pause(const video::Pause& pause) {
    if (auto found = playbacks_.find(pause.name); found != playbacks_.end()) {
        found->second.control->paused.store(true);
        found->second.paused = true;
    }
    send_audio(audio::StopWav{video_audio_handle(pause.name)});
}

// The sound comes back where the picture goes on: at a seek made during the pause, or where the
// playback thread stopped.
void VideoService::resume(const video::Resume& resume) {
    auto found = playbacks_.find(resume.name);
    if (found == playbacks_.end()) return;
    Playback& playback = found->second;
    const bool was_paused = std::exchange(playback.paused, false);
    const double from = playback.seek_while_paused.value_or(
        static_cast<double>(playback.control->position_us.load()) / 1'000'000.0);
    playback.seek_while_paused.reset();
    playback.control->paused.store(false);
    if (playback.sound && was_paused)
        if (auto video = videos_.find(resume.name); video != videos_.end())
            play_sound_from(resume.name, *video->second, from);
}

void VideoService::seek(const video::Seek& seek) {
    auto found = playbacks_.find(seek.name);
    if (found == playbacks_.end()) return;
    Playback& playback = found->second;
    const std::int64_t target = seek_target(seek.seconds);
    playback.control->seek_target_us.exchange(target);
    if (!playback.sound || target == PlaybackControl::kNoSeek) return;
    const double seconds = static_cast<double>(target) / 1'000'000.0;
    if (playback.paused) {
        playback.seek_while_paused = seconds;
        return;
    }
    if (auto video = videos_.find(seek.name); video != videos_.end())
        play_sound_from(seek.name, *video->second, seconds);
}

void VideoService::play_sound_from(const std::string& name, const VideoEntry& entry,
                                   double seconds) {
    if (!entry.audio_wav) return;
    const std::string handle = video_audio_handle(name);
    std::optional<std::vector<std::uint8_t>> rest = wav_after(*entry.audio_wav, seconds);
    if (!rest) {
        send_audio(audio::StopWav{handle});  // the sound is over at that point
        return;
    }
    (void)audio_->send_blocking(audio::LoadAudioData{handle, cache::base64_encode(*rest),
                                                     std::nullopt, audioproto::AudioFormat::Wav});
    send_audio(audio::PlayWav{handle, 1.0f, 0.0f, 0.0f, false});
}

void VideoService::stop(const video::Stop& stop) {
    halt(stop.name);
    const std::string handle = video_audio_handle(stop.name);
    send_audio(audio::StopWav{handle});
    send_audio(audio::UnloadSound{handle});
    receivers_.erase(stop.name);
    videos_.erase(stop.name);
}

void VideoService::send_audio(audioproto::AudioCommand command) {
    if (audio_) (void)audio_->send(std::move(command));
}

// A playback that told its end is over from then on, though its thread may not have returned
// yet: commands the game sends after hearing of the end must find no playback.
void VideoService::forward_events() {
    std::vector<std::string> ended;
    for (auto& [name, events] : receivers_)
        for (VideoEvent& event : events->take_all()) {
            const auto& told = event.as_variant();
            if (std::holds_alternative<video::VideoFinished>(told) ||
                std::holds_alternative<video::VideoError>(told))
                ended.push_back(name);
            (void)endpoint_.send_event(std::move(event));
        }
    for (const std::string& name : ended) halt(name);
}

void VideoService::clean_up() {
    std::vector<std::string> ended;
    for (const auto& [name, playback] : playbacks_)
        if (playback.thread.finished()) ended.push_back(name);
    for (const std::string& name : ended) {
        halt(name);
        if (auto found = receivers_.find(name); found != receivers_.end()) {
            for (VideoEvent& event : found->second->take_all())
                (void)endpoint_.send_event(std::move(event));
            receivers_.erase(found);
        }
    }
}

void run_video_service(VideoServiceEndpoint endpoint, GfxChannelHandle graphics,
                       AudioChannelPtr audio) {
    VideoService service(std::move(endpoint), std::move(graphics), std::move(audio));
    for (;;) {
        service.turn();
        service.wait();
    }
}

}  // namespace velto::core
