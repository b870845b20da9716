// The mixer backend on SDL2 and SDL2_mixer: chunks decoded from memory (WAV, MP3, Ogg, FLAC),
// played on the mixer's channels at 44100 Hz, signed 16-bit stereo in 1024-frame chunks, and the
// post-mix callbacks run from one process-wide trampoline that never waits for its lock.
#pragma once

#include <memory>
#include <vector>

#include "veltoaudio/audio_backend.hpp"

struct Mix_Chunk;

namespace velto::audio {

class Sdl2MixerBackend final : public AudioBackend {
  public:
    // Loads SDL2_mixer (mixer_api.hpp) and takes one use of SDL (initialised without
    // subsystems: the mixer opens audio itself). Errors: the loader's ("SDL2_mixer could not be
    // loaded: ..."), or "Failed to initialize SDL2: " and SDL's text.
    [[nodiscard]] static Result<std::unique_ptr<Sdl2MixerBackend>> init_sdl();
    ~Sdl2MixerBackend() override;
    Sdl2MixerBackend(const Sdl2MixerBackend&) = delete;
    Sdl2MixerBackend& operator=(const Sdl2MixerBackend&) = delete;

    Status open(int frequency, int channels) override;
    Result<std::uint32_t> load_chunk(std::span<const std::uint8_t> bytes) override;
    void free_chunk(std::uint32_t handle) override;
    Result<int> play_chunk(std::uint32_t handle, int loops, float volume, float pan) override;
    void halt_channel(int channel) override;
    void halt_all() override;
    void pause_channel(int channel) override;
    void resume_channel(int channel) override;
    void pause_all() override;
    void resume_all() override;
    void set_channel_volume(int channel, float volume) override;
    void set_volume_all(float volume) override;
    bool is_playing(int channel) override;
    Status install_post_mix(PostMixCallback callback) override;
    void remove_post_mix() override;
    Status install_post_mix_with_state(PostMixCallback callback) override;
    void remove_post_mix_with_state() override;
    void close() override;

  private:
    Sdl2MixerBackend() = default;
    // Open, and the device reports itself open.
    [[nodiscard]] bool device_open() const;

    std::vector<Mix_Chunk*> chunks_;  // entry h is handle h; freed entries are null
    std::uint32_t next_handle_ = 0;
    bool open_ = false;
};

// The audio drivers this SDL build has ("dummy", "disk", "pulseaudio", ...).
[[nodiscard]] std::vector<std::string> sdl_audio_drivers();

}  // namespace velto::audio
