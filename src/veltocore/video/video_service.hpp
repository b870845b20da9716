// The video service: the thread that owns every loaded video and every running playback. It
// answers LoadVideo (check, probe, sound extraction), starts one playback thread per Play, steers
// the playbacks on Pause, Resume, Seek and Stop, plays a video's sound in the audio engine as the
// clip "__video_audio_" followed by its name, and passes the playbacks' events on.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "veltoaudio_protocol/audio_channel.hpp"
#include "veltocore/channels/video_channel.hpp"
#include "veltocore/start/player_threads.hpp"
#include "veltocore/video/playback_clock.hpp"
#include "veltocore/video/video_entry.hpp"
#include "veltogfx_protocol/gfx_channel.hpp"

namespace velto::core {

using GfxChannelHandle = std::shared_ptr<gfxproto::GfxMessageChannel>;
using AudioChannelPtr = std::shared_ptr<audioproto::AudioMessageChannel>;

class VideoService {
  public:
    VideoService(VideoServiceEndpoint endpoint, GfxChannelHandle graphics, AudioChannelPtr audio,
                 PlaybackClock& clock = PlaybackClock::steady());
    ~VideoService();
    VideoService(const VideoService&) = delete;
    VideoService& operator=(const VideoService&) = delete;

    // One pass of the loop: requests, commands, forwarded events, clean-up of ended playbacks.
    void turn();
    // Waits for the next command or request; while playbacks run, at most 2 ms, so that their
    // events are passed on.
    void wait();
    [[nodiscard]] bool playing(const std::string& name) const { return playbacks_.contains(name); }
    [[nodiscard]] bool loaded(const std::string& name) const { return videos_.contains(name); }

  private:
    struct Playback {
        std::shared_ptr<PlaybackControl> control;
        PlayerThread thread;
        bool sound = false;                       // its sound plays as the video's audio clip
        bool paused = false;                      // by Pause, until Resume
        std::optional<double> seek_while_paused;  // seconds; where the sound resumes from
    };

    VideoEvent load(const video::LoadVideo& load);
    void play(const video::Play& play);
    void pause(const video::Pause& pause);
    void resume(const video::Resume& resume);
    void stop(const video::Stop& stop);
    void seek(const video::Seek& seek);
    void halt(const std::string& name);  // stops and joins the name's playback, if any
    void send_audio(audioproto::AudioCommand command);
    // Plays the video's sound from `seconds` into it, as the picture goes on from there.
    void play_sound_from(const std::string& name, const VideoEntry& entry, double seconds);
    void forward_events();
    void clean_up();

    VideoServiceEndpoint endpoint_;
    GfxChannelHandle graphics_;
    AudioChannelPtr audio_;
    PlaybackClock& clock_;
    std::map<std::string, std::shared_ptr<const VideoEntry>> videos_;
    std::map<std::string, Playback> playbacks_;
    std::map<std::string, std::shared_ptr<PlaybackEvents>> receivers_;
};

// A video's sound (its 44.1 kHz 16-bit stereo WAV image) from `seconds` on, as a WAV image of
// its own; none when nothing of it is left there.
[[nodiscard]] std::optional<std::vector<std::uint8_t>> wav_after(
    const std::vector<std::uint8_t>& wav, double seconds);

// The audio clip name of a video's sound.
[[nodiscard]] std::string video_audio_handle(const std::string& name);

// The service thread's body: serves the channel until the process ends.
[[noreturn]] void run_video_service(VideoServiceEndpoint endpoint, GfxChannelHandle graphics,
                                    AudioChannelPtr audio);

}  // namespace velto::core
