/*
 * Works out how long a sound file plays from its headers, without decoding any samples.
 * sound_length_seconds picks the reader by the first four bytes; data with none of the known tags
 * is tried as MP3, which may begin with an ID3 tag or directly with a frame. A reader that cannot
 * tell the length returns nothing.
 */
#include "veltoaudio/silent/sound_length.hpp"

#include <array>
#include <cstring>

#include "veltoaudio/wav_reader.hpp"

namespace velto::audio {
namespace {

using Bytes = std::span<const std::uint8_t>;

bool starts_with(Bytes bytes, std::size_t at, const char* tag) {
    const std::size_t length = std::strlen(tag);
    return bytes.size() >= at + length && std::memcmp(bytes.data() + at, tag, length) == 0;
}

// The caller makes sure that count bytes, at most 8, exist from at on. 44 AC 00 00 reads as
// 0xAC44, or 44100.
std::uint64_t little_endian(Bytes bytes, std::size_t at, int count) {
    std::uint64_t value = 0;
    for (int i = count - 1; i >= 0; --i)
        value = value << 8 | bytes[at + static_cast<std::size_t>(i)];
    return value;
}

std::optional<double> wav_length(Bytes bytes) {
    Result<WavFile> wav = parse_wav(bytes);
    if (!wav || !wav->check()) return std::nullopt;
    const WavFormat& format = *wav->format;
    const std::size_t frame = std::size_t{format.channels} * (format.bits / 8);
    // Fewer than 8 bits a sample also gives a frame of 0 bytes, which must not reach the division.
    if (frame == 0 || format.sample_rate == 0) return std::nullopt;
    // A partial frame at the end is dropped. In 16-bit stereo a frame is 4 bytes, so 176400 bytes
    // at 44100 Hz last 1 s.
    return static_cast<double>(wav->data.size() / frame) / format.sample_rate;
}

// MPEG audio frames (layers I to III of MPEG 1, 2 and 2.5), counted one by one: a file with a
// varying bit rate has no other reliable length. An ID3v2 tag in front is skipped.
std::optional<double> mp3_length(Bytes bytes) {
    static constexpr std::array<std::array<int, 16>, 5> kBitrates{{
        {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448, 0},  // V1 L1
        {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 0},     // V1 L2
        {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0},      // V1 L3
        {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256, 0},     // V2 L1
        {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0},          // V2 L2, L3
    }};
    static constexpr std::array<int, 3> kRates{44100, 48000, 32000};
    std::size_t at = 0;
    // The tag's size has 7 bits in each byte and leaves out the 10-byte header: 00 00 02 01 means
    // 257, so the frames begin at 267.
    if (starts_with(bytes, 0, "ID3") && bytes.size() >= 10)
        at = 10 + (std::size_t{bytes[6]} << 21 | std::size_t{bytes[7]} << 14 |
                   std::size_t{bytes[8]} << 7 | bytes[9]);
    double seconds = 0;
    int frames = 0;
    while (at + 4 <= bytes.size()) {
        const std::uint8_t* h = bytes.data() + at;
        // A frame starts with eleven set bits. Anything else, such as a tag at the end, stops the
        // count, and the frames found so far stand.
        if (h[0] != 0xFF || (h[1] & 0xE0) != 0xE0) break;
        const int version = (h[1] >> 3) & 3;  // 0: 2.5, 2: 2, 3: 1
        const int layer = 4 - ((h[1] >> 1) & 3);
        const int bitrate_index = h[2] >> 4;
        const int rate_index = (h[2] >> 2) & 3;
        // Reserved values; a rate index of 3 would also read past kRates.
        if (version == 1 || layer == 4 || rate_index == 3) break;
        const bool v1 = version == 3;
        const int kbps = kBitrates[v1 ? layer - 1 : (layer == 1 ? 3 : 4)][bitrate_index];
        if (kbps == 0) break;
        const int rate = kRates[rate_index] >> (v1 ? 0 : version == 2 ? 1 : 2);
        const int padding = (h[2] >> 1) & 1;
        const int samples = layer == 1 ? 384 : (layer == 3 && !v1) ? 576 : 1152;
        const std::size_t length =
            layer == 1 ? static_cast<std::size_t>((12 * kbps * 1000 / rate + padding) * 4)
                       : static_cast<std::size_t>(samples / 8 * kbps * 1000 / rate + padding);
        if (length < 4) break;
        seconds += static_cast<double>(samples) / rate;
        ++frames;
        at += length;
    }
    if (frames == 0) return std::nullopt;
    return seconds;
}

// The granule position of the last page: samples at the stream's rate (48 kHz for Opus).
std::optional<double> ogg_length(Bytes bytes) {
    double rate = 0;
    for (std::size_t at = 0; at + 16 <= bytes.size() && at < 512; ++at) {
        if (starts_with(bytes, at, "\x01vorbis") && at + 16 <= bytes.size()) {
            // The rate follows 7 bytes of packet type and name, 4 of version and 1 of channel
            // count.
            rate = static_cast<double>(little_endian(bytes, at + 12, 4));
            break;
        }
        if (starts_with(bytes, at, "OpusHead")) {
            rate = 48000;
            break;
        }
    }
    if (rate <= 0) return std::nullopt;
    // Searches backwards from the last place where a 27-byte page header fits. A position of 96000
    // at 48000 Hz gives 2 s.
    for (std::size_t at = bytes.size() >= 27 ? bytes.size() - 27 : 0;; --at) {
        if (starts_with(bytes, at, "OggS") && at + 14 <= bytes.size())
            return static_cast<double>(little_endian(bytes, at + 6, 8)) / rate;
        if (at == 0) return std::nullopt;
    }
}

// STREAMINFO, the first metadata block: 20 bits of rate and 36 bits of total samples.
std::optional<double> flac_length(Bytes bytes) {
    if (bytes.size() < 8 + 34) return std::nullopt;
    // Skips the 4-byte tag and the 4-byte block header.
    const std::uint8_t* info = bytes.data() + 8;
    // Bytes 0A C4 4x give 0x0AC44, or 44100; the low half of the third byte belongs to other
    // fields.
    const std::uint32_t rate =
        std::uint32_t{info[10]} << 12 | std::uint32_t{info[11]} << 4 | info[12] >> 4;
    const std::uint64_t total = std::uint64_t{info[13] & 0x0Fu} << 32 |
                                std::uint64_t{info[14]} << 24 | std::uint64_t{info[15]} << 16 |
                                std::uint64_t{info[16]} << 8 | info[17];
    // A total of 0 means that the encoder did not know the length.
    if (rate == 0 || total == 0) return std::nullopt;
    return static_cast<double>(total) / rate;
}

}  // namespace

std::optional<double> sound_length_seconds(std::span<const std::uint8_t> bytes) {
    if (starts_with(bytes, 0, "RIFF")) return wav_length(bytes);
    if (starts_with(bytes, 0, "OggS")) return ogg_length(bytes);
    if (starts_with(bytes, 0, "fLaC")) return flac_length(bytes);
    return mp3_length(bytes);
}

}  // namespace velto::audio
