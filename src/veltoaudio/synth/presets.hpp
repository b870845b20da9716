// The 67 built-in instruments, numbered 0 to 66, that every instrument bank starts with: chip
// waves, melodic instruments, drums and sound effects. Their labels are for people only;
// lookups go by number.
#pragma once

#include <cstdint>
#include <span>

#include "veltoaudio/synth/instrument.hpp"

namespace velto::audio {

inline constexpr std::uint32_t kPresetCount = 67;

// All presets, the index being the number; built once, never changed.
[[nodiscard]] std::span<const InstrumentDefinition> builtin_presets();
// The preset of that number, or null from 67 on.
[[nodiscard]] const InstrumentDefinition* builtin_preset(std::uint32_t number);

}  // namespace velto::audio
