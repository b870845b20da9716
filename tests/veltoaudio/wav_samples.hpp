// WAV files made in memory for the audio and lip-sync tests.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <numbers>
#include <string>
#include <vector>

namespace velto::audio::testing {

// Builds a WAV file image from interleaved float samples, so a test can choose the sample
// encoding, channel count and header shape without fixture files. make_wav encodes the samples
// first, builds the format chunk body next and joins both last, because each chunk header states
// the size of the body behind it. The put helpers write the low byte first whatever the host's
// byte order. tone makes one value per instant, which suits the default one-channel spec as it
// stands.
enum class WavEncoding { Pcm8, Pcm16, Pcm24, Float32, Float64 };

// The default rate equals the default of tone, so make_wav(tone(...)) keeps its pitch without a
// spec.
struct WavSpec {
    WavEncoding encoding = WavEncoding::Pcm16;
    std::uint16_t channels = 1;
    std::uint32_t rate = 8000;
    // Lengthens the format body from 16 to 40 bytes and moves the real encoding into the
    // sub-format field.
    bool extensible = false;
    std::uint16_t format_tag_override = 0;  // 0: the encoding's own tag
    std::string extra_chunk{};              // a chunk body placed before the data, odd sizes padded
};

// Takes 32 bits so that callers can pass int arithmetic; bits above the low 16 are dropped.
inline void put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}
inline void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    put16(out, v & 0xffff);
    put16(out, v >> 16);
}
// Reads exactly four characters, so short names need their padding, as in "fmt " with its space.
inline void put_tag(std::vector<std::uint8_t>& out, const char* tag) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(tag[i]));
}

// Interleaved samples (frames x channels) in -1 .. 1.
inline std::vector<std::uint8_t> make_wav(const std::vector<float>& samples, WavSpec spec = {}) {
    const bool is_float =
        spec.encoding == WavEncoding::Float32 || spec.encoding == WavEncoding::Float64;
    const std::uint16_t bits = spec.encoding == WavEncoding::Pcm8      ? 8
                               : spec.encoding == WavEncoding::Pcm16   ? 16
                               : spec.encoding == WavEncoding::Pcm24   ? 24
                               : spec.encoding == WavEncoding::Float32 ? 32
                                                                       : 64;
    std::vector<std::uint8_t> data;
    for (float s : samples) {
        switch (spec.encoding) {
            case WavEncoding::Pcm8:
                // 8-bit WAV samples are unsigned around 128: -1 gives 1, 0 gives 128 and 1 gives
                // 255.
                data.push_back(static_cast<std::uint8_t>(std::lround(s * 127.0f) + 128));
                break;
            case WavEncoding::Pcm16:
                // Scaling by 32767 keeps both ends symmetric: 1 gives 32767 and -1 gives -32767,
                // so -32768 does not occur for input in range.
                put16(data, static_cast<std::uint16_t>(
                                static_cast<std::int16_t>(std::lround(s * 32767.0f))));
                break;
            case WavEncoding::Pcm24: {
                // The low three bytes of the two's complement value are the 24-bit sample: -1
                // becomes 0xFF800001 and is written as 01 00 80.
                const auto v = static_cast<std::uint32_t>(
                    static_cast<std::int32_t>(std::lround(s * 8388607.0f)));
                data.push_back(static_cast<std::uint8_t>(v));
                data.push_back(static_cast<std::uint8_t>(v >> 8));
                data.push_back(static_cast<std::uint8_t>(v >> 16));
                break;
            }
            case WavEncoding::Float32: {
                std::uint32_t raw;
                std::memcpy(&raw, &s, 4);
                put32(data, raw);
                break;
            }
            case WavEncoding::Float64: {
                // Widening a float to double is exact, so a reader that narrows the value again
                // gets the same sample back.
                const double d = s;
                std::uint64_t raw;
                std::memcpy(&raw, &d, 8);
                put32(data, static_cast<std::uint32_t>(raw));
                put32(data, static_cast<std::uint32_t>(raw >> 32));
                break;
            }
        }
    }
    std::vector<std::uint8_t> fmt;
    // The override wins over the extensible tag too. It changes this field alone: the bit depth
    // and the sample bytes still follow the encoding.
    const std::uint16_t tag = spec.format_tag_override ? spec.format_tag_override
                              : spec.extensible        ? 0xFFFE
                              : is_float               ? 3
                                                       : 1;
    put16(fmt, tag);
    put16(fmt, spec.channels);
    put32(fmt, spec.rate);
    // Bytes per second, multiplied out before the division: 8000 * 1 * 16 / 8 = 16000.
    put32(fmt, spec.rate * spec.channels * bits / 8);
    put16(fmt, spec.channels * bits / 8);
    put16(fmt, bits);
    if (spec.extensible) {
        // Counts the extension bytes after this field: 2 for valid bits, 4 for the channel mask
        // and 16 for the sub-format.
        put16(fmt, 22);
        put16(fmt, bits);
        put32(fmt, 0);
        put16(fmt, is_float ? 3 : 1);  // the sub-format's first two bytes
        fmt.insert(fmt.end(), 14, 0);
    }
    std::vector<std::uint8_t> out;
    put_tag(out, "RIFF");
    put32(out, 0);  // readers do not rely on the RIFF size
    put_tag(out, "WAVE");
    put_tag(out, "fmt ");
    put32(out, static_cast<std::uint32_t>(fmt.size()));
    out.insert(out.end(), fmt.begin(), fmt.end());
    if (!spec.extra_chunk.empty()) {
        put_tag(out, "LIST");
        // The size leaves out the pad byte: a 3-byte body is recorded as 3 but takes 4 bytes,
        // which keeps the next chunk on an even offset.
        put32(out, static_cast<std::uint32_t>(spec.extra_chunk.size()));
        out.insert(out.end(), spec.extra_chunk.begin(), spec.extra_chunk.end());
        if (spec.extra_chunk.size() % 2) out.push_back(0);
    }
    put_tag(out, "data");
    put32(out, static_cast<std::uint32_t>(data.size()));
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

// A sine tone of the given peak amplitude.
inline std::vector<float> tone(double hertz, double amplitude, std::size_t count,
                               std::uint32_t rate = 8000) {
    std::vector<float> out(count);
    // i / rate is the time in seconds, so the wave starts at 0; 1000 Hz at rate 8000 has a period
    // of 8 samples and peaks at i = 2.
    for (std::size_t i = 0; i < count; ++i)
        out[i] = static_cast<float>(
            amplitude * std::sin(2 * std::numbers::pi * hertz * static_cast<double>(i) / rate));
    return out;
}

}  // namespace velto::audio::testing
