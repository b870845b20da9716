/*
 * Turns the bytes of a sound file into mono float samples at the track's own rate. The input is
 * opened and its best audio stream chosen, the rate is checked, and a decoder is made and opened
 * before decoding starts. decode_audio then hands each decoded block to the lambda, which mixes it
 * down and appends it to the result. When decoding reports a failure, an error text is returned
 * and the samples gathered so far are dropped.
 */
#include "veltocore/audio/audio_file_decoder.hpp"

#include <cstring>

#include "veltomedia/audio_decode.hpp"
#include "veltomedia/media_log.hpp"

namespace velto::core {

Result<MonoAudio> decode_audio_file(std::span<const std::uint8_t> bytes) {
    const media::MediaLogScope log_scope("[veltoaudio]");
    using media::AudioFailure;
    Result<media::MediaInput> input = media::MediaInput::open(bytes, media::FormatSet::Audio);
    if (!input) return make_error("Failed to detect audio format: " + input.error());
    const int stream = input->best_stream(media::MediaType::Audio);
    if (stream < 0) return make_error("No audio tracks found");
    MonoAudio audio;
    // Checked before the cast, since a negative rate would become a huge unsigned one.
    if (input->sample_rate(stream) <= 0) return make_error("Unknown sample rate");
    audio.sample_rate = static_cast<std::uint32_t>(input->sample_rate(stream));
    Result<media::Decoder> decoder = media::Decoder::create(*input, stream);
    if (!decoder) return make_error("Failed to create decoder: " + decoder.error());
    if (Status opened = decoder->open(); !opened)
        return make_error("Failed to create decoder: " + opened.error());

    const media::AudioTarget target{.sample = media::AudioTarget::Sample::F32,
                                    .skip_malformed = true,
                                    .read_errors_fail = true,
                                    .receive_errors_fail = true};
    const auto failure = media::decode_audio(
        *input, *decoder, target,
        [&](std::span<const std::uint8_t> block, int frames, int channels) {
            // The target asks for F32, which is what makes this view of the bytes valid; the
            // channels lie interleaved.
            const float* samples = reinterpret_cast<const float*>(block.data());
            if (channels == 1) {
                audio.samples.insert(audio.samples.end(), samples, samples + frames);
                return;
            }
            // Each frame becomes the mean of its channels: stereo 0.5 and -0.1 give 0.2.
            for (int f = 0; f < frames; ++f) {
                float sum = 0;
                for (int c = 0; c < channels; ++c) sum += samples[f * channels + c];
                audio.samples.push_back(sum / static_cast<float>(channels));
            }
        });
    if (failure) {
        switch (failure->step) {
            case AudioFailure::Step::Resampler:
                return make_error("Failed to create decoder: " + failure->text);
            case AudioFailure::Step::Read:
                return make_error("Error reading packet: " + failure->text);
            case AudioFailure::Step::Send:
            case AudioFailure::Step::Decode:
            case AudioFailure::Step::Resample:
                return make_error("Decode error: " + failure->text);
        }
    }
    return audio;
}

}  // namespace velto::core
