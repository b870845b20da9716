// The volume and pan arithmetic every backend applies before the mixer sees a value.
#include <gtest/gtest.h>

#include <cmath>

#include "veltoaudio/audio_backend.hpp"

namespace velto::audio {
namespace {

// The result is the volume times 128, cut to a whole number: 0.999 gives 127.87 and so 127.
// Negative input and NaN both end at 0, and anything above 1, infinity included, stops at 128.
TEST(MixerLevels, VolumesBecomeZeroTo128AndNeverTheMixersQueryValue) {
    const struct {
        float volume;
        int mixer;
    } cases[] = {{0, 0},  {0.5f, 64},         {1, 128},      {2, 128},
                 {-1, 0}, {std::nanf(""), 0}, {0.999f, 127}, {INFINITY, 128}};
    for (const auto& c : cases) EXPECT_EQ(mixer_volume(c.volume), c.mixer) << c.volume;
}

TEST(MixerLevels, PanFadesTheFarSide) {
    const struct {
        float pan;
        PanLevels levels;
    } cases[] = {{0, {255, 255}},
                 {0.5f, {127, 255}},
                 {-1, {255, 0}},
                 {1, {0, 255}},
                 {7, {0, 255}},
                 {-0.5f, {255, 127}},
                 {std::nanf(""), {255, 255}}};
    // The side panned toward stays at 255 and the other is scaled and cut: 0.5 leaves the left at
    // 127, from 127.5. Pan beyond 1 counts as 1, NaN as centre.
    for (const auto& c : cases) EXPECT_EQ(pan_levels(c.pan), c.levels) << c.pan;
}

}  // namespace
}  // namespace velto::audio
