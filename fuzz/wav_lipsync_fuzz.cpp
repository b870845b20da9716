// Fuzzes the sound decoding (WAV, MP3 and the other formats lip sync reads) and the lip-sync
// analysis with sound files from nowhere (a cart's files are as untrusted as any download). The first byte picks the sensitivity; the rest is
// the file. Every outcome must be a result or an error text, within the bytes given.
#include <cstdint>

#include "veltocore/audio/lipsync.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const float sensitivity = static_cast<float>(data[0]) / 255.0f;
    const auto result = velto::core::analyze_lipsync({data + 1, size - 1}, sensitivity);
    if (result.ok() && !result->is_array()) __builtin_trap();
    return 0;
}
