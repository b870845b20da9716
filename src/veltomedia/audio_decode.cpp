/*
 * Decodes one audio stream packet by packet and hands converted blocks of interleaved samples to
 * the caller's sink. Converter owns the resampler and the output frame; decode_audio feeds the
 * codec and passes its frames through Converter. At the end of input the codec is flushed before
 * the resampler, because the codec's last frames still have to go through it. Flags in the target
 * decide which read, send and decode errors end the run.
 */
#include "veltomedia/audio_decode.hpp"

#include <memory>

#include "veltomedia/ffmpeg_api.hpp"

namespace velto::media {
namespace {

struct FrameFree {
    void operator()(AVFrame* frame) const { ffmpeg().av_frame_free(&frame); }
};
struct PacketFree {
    void operator()(AVPacket* packet) const { ffmpeg().av_packet_free(&packet); }
};
struct ResamplerFree {
    void operator()(SwrContext* context) const { ffmpeg().swr_free(&context); }
};

// init must succeed before convert is called.
class Converter {
  public:
    Converter(const AudioTarget& target, const AudioSink& sink) : target_(target), sink_(sink) {}

    std::optional<AudioFailure> init(AVCodecContext* codec) {
        AVChannelLayout in_layout{};
        // Without a usable layout, the default one for the channel count is taken, or mono when
        // the count is 0.
        if (codec->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || codec->ch_layout.nb_channels == 0)
            ffmpeg().av_channel_layout_default(
                &in_layout, codec->ch_layout.nb_channels > 0 ? codec->ch_layout.nb_channels : 1);
        else
            ffmpeg().av_channel_layout_copy(&in_layout, &codec->ch_layout);
        // A target value of 0 or less keeps the source's: 6 channels at 48000 Hz with target
        // channels 2 and rate 0 give 2 channels at 48000 Hz.
        const int channels = target_.channels > 0 ? target_.channels : in_layout.nb_channels;
        ffmpeg().av_channel_layout_default(&out_layout_, channels);
        out_rate_ = target_.rate > 0 ? target_.rate : codec->sample_rate;
        out_format_ =
            target_.sample == AudioTarget::Sample::S16 ? AV_SAMPLE_FMT_S16 : AV_SAMPLE_FMT_FLT;
        SwrContext* raw = nullptr;
        int code =
            ffmpeg().swr_alloc_set_opts2(&raw, &out_layout_, out_format_, out_rate_, &in_layout,
                                         codec->sample_fmt, codec->sample_rate, 0, nullptr);
        ffmpeg().av_channel_layout_uninit(&in_layout);
        // Ownership is taken before the error check, so a failed swr_init still frees the context.
        resampler_.reset(raw);
        if (code >= 0) code = ffmpeg().swr_init(raw);
        if (code < 0) return AudioFailure{AudioFailure::Step::Resampler, error_text(code)};
        out_.reset(ffmpeg().av_frame_alloc());
        return std::nullopt;
    }

    ~Converter() { ffmpeg().av_channel_layout_uninit(&out_layout_); }

    // One decoded frame, or the resampler's remainder when `frame` is null.
    std::optional<AudioFailure> convert(const AVFrame* frame) {
        // Drops the previous block and resets the frame's fields, which is why layout, rate and
        // format are set again on each call. With no buffer attached, swr_convert_frame allocates
        // one of the right size.
        ffmpeg().av_frame_unref(out_.get());
        ffmpeg().av_channel_layout_copy(&out_->ch_layout, &out_layout_);
        out_->sample_rate = out_rate_;
        out_->format = out_format_;
        int code = ffmpeg().swr_convert_frame(resampler_.get(), out_.get(), frame);
        if (code == AVERROR_INPUT_CHANGED && frame) {
            // The decoder's first frames settle the layout; follow them.
            code = ffmpeg().swr_config_frame(resampler_.get(), out_.get(), frame);
            if (code >= 0) code = ffmpeg().swr_convert_frame(resampler_.get(), out_.get(), frame);
        }
        if (code < 0) return AudioFailure{AudioFailure::Step::Resample, error_text(code)};
        // The resampler may keep all its input for later, so an empty result is normal and the
        // sink is not called.
        if (out_->nb_samples > 0 && out_->data[0]) {
            const int channels = out_layout_.nb_channels;
            // Both output formats are packed, so data[0] holds all channels: 1024 stereo S16
            // samples take 1024 * 2 * 2 = 4096 bytes.
            const std::size_t size =
                static_cast<std::size_t>(out_->nb_samples) * static_cast<std::size_t>(channels) *
                static_cast<std::size_t>(ffmpeg().av_get_bytes_per_sample(out_format_));
            // The bytes belong to out_ and are gone at the next convert, so the sink must copy
            // what it keeps.
            sink_({out_->data[0], size}, out_->nb_samples, channels);
        }
        return std::nullopt;
    }

  private:
    // Held by reference, so target and sink must outlive the converter.
    const AudioTarget& target_;
    const AudioSink& sink_;
    AVChannelLayout out_layout_{};
    int out_rate_ = 0;
    AVSampleFormat out_format_ = AV_SAMPLE_FMT_S16;
    std::unique_ptr<SwrContext, ResamplerFree> resampler_;
    std::unique_ptr<AVFrame, FrameFree> out_;
};

}  // namespace

std::optional<AudioFailure> decode_audio(MediaInput& input, Decoder& decoder,
                                         const AudioTarget& target, const AudioSink& sink) {
    Converter converter(target, sink);
    if (auto failure = converter.init(decoder.context())) return failure;
    std::unique_ptr<AVPacket, PacketFree> packet(ffmpeg().av_packet_alloc());
    std::unique_ptr<AVFrame, FrameFree> frame(ffmpeg().av_frame_alloc());
    AVCodecContext* codec = decoder.context();

    auto receive_all = [&]() -> std::optional<AudioFailure> {
        for (;;) {
            const int code = ffmpeg().avcodec_receive_frame(codec, frame.get());
            // EAGAIN means the codec wants another packet and EOF that it is fully drained;
            // neither is a failure.
            if (code == AVERROR(EAGAIN) || code == AVERROR_EOF) return std::nullopt;
            if (code < 0) {
                // A tolerated error just ends this drain, and the caller carries on with the next
                // packet.
                if (!target.receive_errors_fail ||
                    (target.skip_malformed && code == AVERROR_INVALIDDATA))
                    return std::nullopt;
                return AudioFailure{AudioFailure::Step::Decode, error_text(code)};
            }
            auto failure = converter.convert(frame.get());
            ffmpeg().av_frame_unref(frame.get());
            if (failure) return failure;
        }
    };

    for (;;) {
        const MediaInput::ReadOutcome read = input.read(packet.get());
        if (!read.got) {
            // A tolerated read error counts as the end of input, so what was decoded so far is
            // still flushed.
            if (read.error != 0 && target.read_errors_fail)
                return AudioFailure{AudioFailure::Step::Read, error_text(read.error)};
            break;
        }
        if (packet->stream_index != decoder.stream()) {
            ffmpeg().av_packet_unref(packet.get());
            continue;
        }
        const int sent = ffmpeg().avcodec_send_packet(codec, packet.get());
        // The codec keeps its own reference to the data, so the packet can be reused at once, even
        // after a failed send.
        ffmpeg().av_packet_unref(packet.get());
        if (sent < 0 && !(target.skip_malformed && sent == AVERROR_INVALIDDATA))
            return AudioFailure{AudioFailure::Step::Send, error_text(sent)};
        // Draining after each packet makes room for the next, as a codec with frames waiting may
        // refuse input with EAGAIN.
        if (auto failure = receive_all()) return failure;
    }
    (void)ffmpeg().avcodec_send_packet(codec, nullptr);
    if (auto failure = receive_all()) return failure;
    // A null frame brings out the samples the resampler still holds.
    return converter.convert(nullptr);
}

}  // namespace velto::media
