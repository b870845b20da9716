// The instrument bank's sample preload: before a bank goes to the audio engine, which cannot
// read game files itself, the samples its layers name are loaded through the audio bus and bound
// to their layers. Only the few keys the preload needs are read here; the engine reads the rest
// of the same text (veltoaudio/synth/instrument_bank.hpp).
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "veltobase/result.hpp"

namespace velto::core::bank {

struct SampleShape {
    std::string wav_path;  // also the handle of the loaded clip
    std::uint8_t base_note = 69;
    std::optional<std::array<std::uint32_t, 2>> loop_points;  // start, end
};

struct LayerShape {
    std::optional<SampleShape> sample;
    // A layer plays a sample when it names a sample file.
    [[nodiscard]] bool sampled() const { return sample && !sample->wav_path.empty(); }
};

struct InstrumentShape {
    std::vector<LayerShape> layers;  // the position is the layer index
};

struct BankShape {
    std::map<std::string, InstrumentShape> instruments;  // by instrument number as text
};

// The bank's text read strictly (a repeated key, a wrong type or a note above 255 refuses it).
[[nodiscard]] Result<BankShape> read_bank_shape(std::string_view text);

}  // namespace velto::core::bank
