// Fuzzes the video load checks, the probe and the sound extraction with files from nowhere (a
// cart's videos are as untrusted as any download). Every outcome must be an entry or an error
// text, within the bytes given.
#include <cstdint>
#include <vector>

#include "veltocore/video/video_load.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto entry =
        velto::core::load_video_entry("fuzz", std::vector<std::uint8_t>(data, data + size));
    if (entry.ok() && entry->video_bytes.size() != size) __builtin_trap();
    return 0;
}
