// The WAV files of the audio tests, for the lip-sync and audio builtin tests.
#pragma once

#include "../../veltoaudio/wav_samples.hpp"

namespace velto::core::testing {

using audio::testing::make_wav;
using audio::testing::tone;
using audio::testing::WavEncoding;
using audio::testing::WavSpec;

}  // namespace velto::core::testing
