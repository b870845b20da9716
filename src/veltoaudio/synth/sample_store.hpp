// Decoded WAV samples for sampled instrument layers: decode_wav_mono turns a WAV file into mono
// frames, and the SampleStore holds them by name, shared between the engine (which inserts) and
// the threads that play notes (which look up), behind its own reader-writer lock.
#pragma once

#include <cstdint>
#include <memory>
#include <shared_mutex>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "veltobase/result.hpp"

namespace velto::audio {

struct DecodedSample {
    std::vector<float> frames;  // mono
    std::uint32_t sample_rate = 0;
    std::uint16_t channels = 0;  // of the source file
};

// Errors: "WAV parse error: ...", "WAV has zero channels", "WAV decode error: ...".
[[nodiscard]] Result<DecodedSample> decode_wav_mono(std::span<const std::uint8_t> bytes);

class SampleStore {
  public:
    [[nodiscard]] static std::shared_ptr<SampleStore> new_shared();

    // Stores the sample under the name, replacing an earlier one.
    void insert(std::string name, DecodedSample sample);
    // The sample stored under exactly that name, or null.
    [[nodiscard]] std::shared_ptr<const DecodedSample> get(std::string_view name) const;

  private:
    struct NameHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view name) const {
            return std::hash<std::string_view>{}(name);
        }
    };
    mutable std::shared_mutex mutex_;
    std::unordered_map<std::string, std::shared_ptr<const DecodedSample>, NameHash, std::equal_to<>>
        samples_;
};

}  // namespace velto::audio
