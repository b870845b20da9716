/*
 * Turns WAV bytes into mono samples and their rate through checks that stop at the first failure,
 * so the samples are taken only after all of them pass.
 */
#include "veltocore/audio/wav_decoder.hpp"

#include "veltoaudio/wav_reader.hpp"

namespace velto::core {

Result<MonoAudio> decode_wav(std::span<const std::uint8_t> bytes) {
    auto file = audio::parse_wav(bytes);
    if (!file.ok()) return make_error("Failed to detect audio format: " + file.error());
    // The format is tested first because the tests after it read through it.
    if (!file->format || file->format->channels == 0 || !file->has_data)
        return make_error("No audio tracks found");
    if (file->format->sample_rate == 0) return make_error("Unknown sample rate");
    if (auto encoding = file->check(); !encoding.ok())
        return make_error("Failed to create decoder: " + encoding.error());
    return MonoAudio{file->mono_frames(), file->format->sample_rate};
}

}  // namespace velto::core
