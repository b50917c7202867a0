// The noise generators as heard: noise where it is enabled, at the rate its
// clock register selects (one of three fixed rates or the tone of channel 0
// or 3), on the channels of its own generator.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "sound_measure.h"

namespace orvane::test {
namespace {

constexpr uint8_t AMPLITUDE = 0x00, TONE = 0x08, OCTAVE = 0x10, TONE_ON = 0x14, NOISE_ON = 0x15, NOISE_CLOCK = 0x16,
                  CONTROL = 0x1C;

struct NoiseCase {
    const char* name;
    int channel;
    int clock;          // the two bits of the generator's clock
    double shifts_hz;   // the rate the generator is clocked at
};

void PrintTo(const NoiseCase& c, std::ostream* os) { *os << c.name; }

class NoiseRate : public ::testing::TestWithParam<NoiseCase> {};

// A random bit sequence changes on half of its shifts, so the mean is
// crossed upwards on a quarter of them. A tone is not noise: its spectrum
// has one line, where noise spreads over many.
TEST_P(NoiseRate, NoiseIsHeardAtTheSelectedRate) {
    const NoiseCase c = GetParam();
    const int g = c.channel / 3;
    std::vector<RegWrite> p = {{0, static_cast<uint8_t>(AMPLITUDE + c.channel), 0xFF},
                               {0, NOISE_ON, 1 << c.channel},
                               {0, NOISE_CLOCK, c.clock << (4 * g)},
                               // The tone that clocks the generator, not heard itself.
                               {0, static_cast<uint8_t>(TONE + 3 * g), 200},
                               {0, static_cast<uint8_t>(OCTAVE + 3 * g / 2), 0x55},
                               {0, CONTROL, 1}};
    const Stereo s = render(p, 2.2);
    for (const Channel& side : {s.left.slice(0.2, 2.2), s.right.slice(0.2, 2.2)}) {
        EXPECT_NEAR(crossing_rate(side), c.shifts_hz / 4, c.shifts_hz / 4 * 0.05) << c.name;
        EXPECT_GT(rms(side), 1000);
    }
}

INSTANTIATE_TEST_SUITE_P(Clocks, NoiseRate,
                         ::testing::Values(NoiseCase{"Fast", 0, 0, 31250}, NoiseCase{"Middle", 1, 1, 15625},
                                           NoiseCase{"Slow", 2, 2, 7812.5},
                                           NoiseCase{"ToneOfChannel0", 1, 3, 15625.0 * 32 / 311},
                                           NoiseCase{"Generator1Fast", 4, 0, 31250},
                                           NoiseCase{"Generator1Slow", 5, 2, 7812.5},
                                           NoiseCase{"ToneOfChannel3", 3, 3, 15625.0 * 32 / 311}),
                         [](const auto& info) { return std::string(info.param.name); });

// Generator 0 feeds channels 0-2 and generator 1 channels 3-5, each at its
// own rate; with no channel enabled nothing is heard.
TEST(NoiseGenerators, EachFeedsItsOwnChannels) {
    std::vector<RegWrite> p = {{0, AMPLITUDE + 0, 0x0F}, {0, AMPLITUDE + 3, 0xF0}, {0, NOISE_CLOCK, 0x02},
                               {0, CONTROL, 1},          {0, NOISE_ON, 0x00},      {at_seconds(0.5), NOISE_ON, 0x09}};
    const Stereo s = render(p, 2.5);
    EXPECT_LT(rms(s.left.slice(0.1, 0.5)), 1.0);
    EXPECT_LT(rms(s.right.slice(0.1, 0.5)), 1.0);
    EXPECT_NEAR(crossing_rate(s.left.slice(0.6, 2.5)), 7812.5 / 4, 7812.5 / 4 * 0.05);
    EXPECT_NEAR(crossing_rate(s.right.slice(0.6, 2.5)), 31250.0 / 4, 31250.0 / 4 * 0.05);
}

}  // namespace
}  // namespace orvane::test
