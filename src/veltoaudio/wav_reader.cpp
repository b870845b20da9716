/*
 * Decodes WAV bytes in three steps that callers take in order: parse_wav walks the chunks and
 * notes the format and where the samples lie, check decides whether that encoding can be read, and
 * mono_frames turns the samples into floats through sample_at. The parsed file holds only a view
 * of the samples, so the caller's bytes must outlive it. Numbers are put together byte by byte as
 * little-endian, which needs no alignment and does not depend on the host's byte order.
 */
#include "veltoaudio/wav_reader.hpp"

#include <algorithm>
#include <cstring>
#include <string>

namespace velto::audio {
namespace {

constexpr std::uint16_t kPcm = 1;
constexpr std::uint16_t kIeeeFloat = 3;
constexpr std::uint16_t kExtensible = 0xFFFE;

std::uint16_t u16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}
std::uint32_t u32(const std::uint8_t* p) {
    // Each byte is widened before its shift; p[3] << 24 on a plain int could reach the sign bit.
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// One sample of the given encoding as a float in -1 .. 1.
float sample_at(const std::uint8_t* p, const WavFormat& f) {
    // Relies on check having passed: here a float that is not 32 bits wide is read as 64, and an
    // integer of unlisted width as 32.
    if (f.tag == kIeeeFloat) {
        if (f.bits == 32) {
            float v;
            const std::uint32_t raw = u32(p);
            std::memcpy(&v, &raw, sizeof v);
            return v;
        }
        const std::uint64_t raw = u32(p) | static_cast<std::uint64_t>(u32(p + 4)) << 32;
        double v;
        std::memcpy(&v, &raw, sizeof v);
        return static_cast<float>(v);
    }
    switch (f.bits) {
        case 8:
            // 8-bit samples are unsigned with silence at 128: 0 gives -1, 128 gives 0 and 255
            // gives about 0.992.
            return (static_cast<float>(p[0]) - 128.0f) / 128.0f;
        case 16:
            return static_cast<float>(static_cast<std::int16_t>(u16(p))) / 32768.0f;
        case 24: {
            const std::uint32_t raw = p[0] | p[1] << 8 | p[2] << 16;
            // Moving the value to the top and back copies its sign bit downwards. Bytes FF FF FF
            // give 0xFFFFFF, then 0xFFFFFF00, which is -256, and shifting back gives -1.
            const std::int32_t signed_raw = static_cast<std::int32_t>(raw << 8) >> 8;
            return static_cast<float>(signed_raw) / 8388608.0f;
        }
        default:
            return static_cast<float>(static_cast<std::int32_t>(u32(p))) / 2147483648.0f;
    }
}

}  // namespace

Result<WavFile> parse_wav(std::span<const std::uint8_t> bytes) {
    const std::uint8_t* data = bytes.data();
    if (bytes.size() < 12 || std::memcmp(data, "RIFF", 4) != 0 ||
        std::memcmp(data + 8, "WAVE", 4) != 0)
        return make_error("the data is not a WAV file");

    WavFile file;
    std::size_t at = 12;
    // Needs a whole 8-byte chunk header, so stray bytes at the end are ignored and the subtraction
    // below cannot wrap.
    while (at + 8 <= bytes.size()) {
        const std::uint8_t* chunk = data + at;
        const std::uint32_t size = u32(chunk + 4);
        const std::size_t body = at + 8;
        // A data chunk cut short (a file still being written) is kept as far as it goes.
        const std::size_t available = std::min<std::size_t>(size, bytes.size() - body);
        if (std::memcmp(chunk, "fmt ", 4) == 0 && available >= 16) {
            // Offsets 0, 2, 4 and 14 of the chunk; the byte rate and block size in between are
            // skipped.
            WavFormat f{u16(data + body), u16(data + body + 2), u32(data + body + 4),
                        u16(data + body + 14)};
            // The extensible form keeps the real tag in the first two bytes of its sub-format, at
            // offset 24, hence the 26 bytes.
            if (f.tag == kExtensible && available >= 26) f.tag = u16(data + body + 24);
            file.format = f;
        } else if (std::memcmp(chunk, "data", 4) == 0 && !file.has_data) {
            file.data = bytes.subspan(body, available);
            file.has_data = true;
            file.truncated = available < size;
        }
        // A 5-byte chunk with its body at 20 puts the next header at 26. Stepping by the available
        // size keeps a huge declared size from carrying the position far past the end.
        at = body + available + (available & 1);  // chunks are padded to even sizes
    }
    return file;
}

Status WavFile::check() const {
    if (!format) return make_error("the file has no format chunk");
    if (!has_data) return make_error("the file has no data chunk");
    // The channel count is not looked at here; mono_frames returns no samples for 0 channels.
    const bool supported =
        (format->tag == kPcm &&
         (format->bits == 8 || format->bits == 16 || format->bits == 24 || format->bits == 32)) ||
        (format->tag == kIeeeFloat && (format->bits == 32 || format->bits == 64));
    if (!supported)
        return make_error("unsupported WAV encoding (format " + std::to_string(format->tag) + ", " +
                          std::to_string(format->bits) + " bits)");
    return ok_status();
}

std::vector<float> WavFile::mono_frames() const {
    std::vector<float> out;
    // Keeps frame_bytes above zero for the division and the loop below.
    if (!format || format->channels == 0 || format->bits < 8) return out;
    const std::size_t sample_bytes = format->bits / 8;
    const std::size_t frame_bytes = sample_bytes * format->channels;
    out.reserve(data.size() / frame_bytes);
    // In 16-bit stereo a frame is 4 bytes, so 10 bytes give two frames and the last 2 are left
    // out. Samples 16384 and 0 become 0.5 and 0, averaged to 0.25.
    for (std::size_t frame = 0; frame + frame_bytes <= data.size(); frame += frame_bytes) {
        float sum = 0.0f;
        for (std::size_t c = 0; c < format->channels; ++c)
            sum += sample_at(data.data() + frame + c * sample_bytes, *format);
        out.push_back(format->channels == 1 ? sum : sum / static_cast<float>(format->channels));
    }
    return out;
}

}  // namespace velto::audio
