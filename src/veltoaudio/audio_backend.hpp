// The audio engine's only door to the sound device: clips loaded as chunks, played on mixer
// channels with volume and pan, and the post-mix callbacks in which the synthesizer adds its
// output to every mixed buffer. sdl/ implements it on SDL2_mixer; testing/ has a recording fake.
#pragma once

#include <cstdint>
#include <functional>
#include <span>

#include "veltobase/result.hpp"

namespace velto::audio {

// Called on the mixer's audio thread with each mixed buffer (interleaved signed 16-bit stereo
// samples), which it may change in place.
using PostMixCallback = std::function<void(std::span<std::int16_t>)>;

class AudioBackend {
  public:
    virtual ~AudioBackend() = default;

    // Opens the device at `frequency` frames per second with that many mixing channels.
    virtual Status open(int frequency, int channels) = 0;
    // Decodes a sound file's bytes (WAV, MP3, Ogg or FLAC) into a chunk; handles count up from
    // 0 and are never reused.
    virtual Result<std::uint32_t> load_chunk(std::span<const std::uint8_t> bytes) = 0;
    virtual void free_chunk(std::uint32_t handle) = 0;
    // Plays the chunk on the first free channel, `loops` extra times (-1 without end); volume
    // 0..1, pan -1 (left) .. 1 (right). The channel it plays on.
    virtual Result<int> play_chunk(std::uint32_t handle, int loops, float volume, float pan) = 0;
    virtual void halt_channel(int channel) = 0;
    virtual void halt_all() = 0;
    virtual void pause_channel(int channel) = 0;
    virtual void resume_channel(int channel) = 0;
    virtual void pause_all() = 0;
    virtual void resume_all() = 0;
    virtual void set_channel_volume(int channel, float volume) = 0;
    virtual void set_volume_all(float volume) = 0;
    [[nodiscard]] virtual bool is_playing(int channel) = 0;
    // Two callback slots, run in this order on every buffer; installing replaces the slot's
    // earlier callback.
    virtual Status install_post_mix(PostMixCallback callback) = 0;
    virtual void remove_post_mix() = 0;
    virtual Status install_post_mix_with_state(PostMixCallback callback) = 0;
    virtual void remove_post_mix_with_state() = 0;
    // Frees every chunk and closes the device; the callbacks are removed first.
    virtual void close() = 0;
};

// A 0..1 volume as a mixer volume 0..128, truncated; NaN and negative volumes are silent, so
// that no volume reaches the mixer as its "leave as it is" query.
[[nodiscard]] int mixer_volume(float volume);

struct PanLevels {
    std::uint8_t left = 255;
    std::uint8_t right = 255;
    bool operator==(const PanLevels&) const = default;
};
// The channel levels of a pan (clamped to -1..1; NaN is the centre): the far side fades out.
[[nodiscard]] PanLevels pan_levels(float pan);

}  // namespace velto::audio
