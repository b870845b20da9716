/*
 * Turns a load command into a finished video entry. The bytes come from the command's data or from
 * a file, pass a check of their first bytes, and are opened once to read the picture's figures
 * and, if there is sound, a second time to decode it. The decoded samples are wrapped in a WAV
 * header written by hand through the small put helpers. A picture that cannot be opened fails the
 * load, while sound that cannot be decoded leaves the entry without a WAV image.
 */
#include "veltocore/video/video_load.hpp"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

#include "veltobase/log.hpp"
#include "veltocache/base64.hpp"
#include "veltomedia/audio_decode.hpp"
#include "veltomedia/video_stream.hpp"

namespace velto::core {
namespace {

// Writes the lowest byte first, as WAV requires, whatever the byte order of the machine: 176400 is
// 0x0002B110 and becomes 10 B1 02 00.
void put_u32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}
void put_u16(std::vector<std::uint8_t>& out, std::uint16_t value) {
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}
// The array size of 5 makes the compiler accept only four-letter literals; their closing zero is
// not written.
void put_tag(std::vector<std::uint8_t>& out, const char (&tag)[5]) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(tag[i]));
}

// Indexes up to byte 7 without a length check, so the caller must have made sure that the bytes
// are there.
bool is_mp4(std::span<const std::uint8_t> b) {
    return b[4] == 'f' && b[5] == 't' && b[6] == 'y' && b[7] == 'p';
}
// This is the EBML signature, with which Matroska and WebM files both begin, so an MKV file passes
// too.
bool is_matroska(std::span<const std::uint8_t> b) {
    return b[0] == 0x1A && b[1] == 0x45 && b[2] == 0xDF && b[3] == 0xA3;
}

std::string probe_failure(const media::VideoStream::Failure& failure) {
    using Step = media::VideoStream::Failure::Step;
    switch (failure.step) {
        case Step::Open:
            return "Failed to open video: " + failure.text;
        case Step::NoStream:
            return "No video stream found";
        case Step::Context:
            return "Failed to create codec context: " + failure.text;
        case Step::Decoder:
            return "Failed to open video decoder: " + failure.text;
        case Step::Scaler:
            break;  // a probe makes no scaler
    }
    return failure.text;
}

}  // namespace

// Data wins over the path when a command carries both; the path is opened only when there is no
// data.
Result<std::vector<std::uint8_t>> video_load_bytes(const video::LoadVideo& load) {
    if (load.data) {
        std::string_view text = *load.data;
        // Keeps what stands between the first comma and the next one, if there is one:
        // "data:video/webm;base64,AAAA" leaves "AAAA". Text without the prefix or without a comma
        // is decoded as it is.
        if (text.size() > 4 && text.starts_with("data:")) {
            if (const auto comma = text.find(','); comma != std::string_view::npos) {
                text.remove_prefix(comma + 1);
                text = text.substr(0, text.find(','));
            }
        }
        auto bytes = cache::base64_decode(text);
        if (!bytes) return make_error("Failed to decode video data: invalid Base64");
        return std::move(*bytes);
    }
    if (load.path) {
        std::ifstream file(*load.path, std::ios::binary);
        if (!file) {
            return make_error("Failed to read video file '" + *load.path +
                              "': " + std::strerror(errno));
        }
        // The extra parentheses around the first iterator keep this from being parsed as a
        // function declaration.
        std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)),
                                        std::istreambuf_iterator<char>());
        if (file.bad()) {
            return make_error("Failed to read video file '" + *load.path +
                              "': " + std::strerror(errno));
        }
        return bytes;
    }
    return make_error("No video data or path provided");
}

Result<VideoEntry> load_video_entry(std::string name, std::vector<std::uint8_t> bytes) {
    // Has to come before the format check, which reads the first eight bytes unchecked.
    if (bytes.size() < 12) return make_error("Video file too small");
    if (!is_mp4(bytes) && !is_matroska(bytes))
        return make_error("Unsupported video format \u2014 only MP4 and WebM are supported");
    VideoEntry entry;
    {
        // Opened for its figures alone, with no output size. The enclosing block closes the probe
        // before the sound is extracted and before the bytes are moved into the entry.
        auto probed = media::VideoStream::open(bytes, 0, 0);
        if (auto* failure = std::get_if<media::VideoStream::Failure>(&probed))
            return make_error(probe_failure(*failure));
        auto& stream = std::get<media::VideoStream>(probed);
        media::MediaInput& input = stream.input();
        // An unknown rate becomes 30, so that playback has a usable frame length to pace by.
        entry.framerate = input.average_framerate_known(stream.stream())
                              ? input.average_framerate(stream.stream())
                              : 30.0;
        entry.duration_secs = input.duration_secs();
        entry.width = stream.width();
        entry.height = stream.height();
        entry.has_audio = input.best_stream(media::MediaType::Audio) >= 0;
    }
    // When the extraction fails, has_audio stays true while audio_wav stays empty, so code that
    // needs the sound has to look at audio_wav itself.
    if (entry.has_audio) {
        Result<std::vector<std::uint8_t>> samples = extract_video_audio(bytes);
        if (samples)
            entry.audio_wav = pcm_to_wav_bytes(*samples);
        else
            log::raw("[veltovideo] Warning: Failed to extract audio: " + samples.error() + "\n");
    }
    entry.name = std::move(name);
    // The bytes are moved last because the probe and the sound extraction both read them.
    entry.video_bytes = std::move(bytes);
    return entry;
}

// Opens its own input over the bytes, independent of the probe, and gathers the whole sound in
// memory. An error from any step discards the samples gathered so far.
Result<std::vector<std::uint8_t>> extract_video_audio(std::span<const std::uint8_t> bytes) {
    using media::AudioFailure;
    Result<media::MediaInput> input = media::MediaInput::open(bytes, media::FormatSet::Video);
    if (!input) return make_error("Failed to open video for audio: " + input.error());
    const int stream = input->best_stream(media::MediaType::Audio);
    if (stream < 0) return make_error("No audio stream found");
    Result<media::Decoder> decoder = media::Decoder::create(*input, stream);
    if (!decoder) return make_error("Audio codec context: " + decoder.error());
    if (Status opened = decoder->open(); !opened)
        return make_error("Audio decoder: " + opened.error());
    std::vector<std::uint8_t> samples;
    const media::AudioTarget target{
        .sample = media::AudioTarget::Sample::S16, .rate = 44100, .channels = 2};
    // Each block is appended in the order it arrives; the target asks for the rate, sample width
    // and channel count that pcm_to_wav_bytes writes into its header.
    const auto failure = media::decode_audio(
        *input, *decoder, target, [&](std::span<const std::uint8_t> block, int, int) {
            samples.insert(samples.end(), block.begin(), block.end());
        });
    if (failure) {
        switch (failure->step) {
            case AudioFailure::Step::Resampler:
                return make_error("Failed to create audio resampler: " + failure->text);
            case AudioFailure::Step::Resample:
                return make_error("Audio resample: " + failure->text);
            case AudioFailure::Step::Read:
            case AudioFailure::Step::Send:
            case AudioFailure::Step::Decode:
                return make_error("Audio send packet: " + failure->text);
        }
    }
    // A decode that ends without error but yields nothing counts as a failure, so load_video_entry
    // does not build a WAV image with no sound in it.
    if (samples.empty()) return make_error("No audio samples decoded");
    return samples;
}

// Writes the fixed 44-byte header and then the samples unchanged. The format fields are constants,
// so samples of another rate, width or channel count would play wrongly.
std::vector<std::uint8_t> pcm_to_wav_bytes(std::span<const std::uint8_t> samples) {
    const auto n = static_cast<std::uint32_t>(samples.size());
    std::vector<std::uint8_t> out;
    out.reserve(44 + samples.size());
    put_tag(out, "RIFF");
    // This size counts what follows it: the 44 header bytes less the 8 of the tag and the size
    // itself, plus the samples. One second of sound is 176400 bytes and gives 176436.
    put_u32(out, n + 36);
    put_tag(out, "WAVE");
    put_tag(out, "fmt ");
    // The format chunk is 16 bytes long and holds format 1 (plain PCM), then 2 channels.
    put_u32(out, 16);
    put_u16(out, 1);
    put_u16(out, 2);
    // The next figures depend on each other: 2 channels of 2 bytes make a block of 4, and 44100
    // blocks a second make 176400 bytes. A change to one needs the others changed with it.
    put_u32(out, 44100);
    put_u32(out, 176400);
    put_u16(out, 4);
    put_u16(out, 16);
    put_tag(out, "data");
    put_u32(out, n);
    out.insert(out.end(), samples.begin(), samples.end());
    return out;
}

}  // namespace velto::core
