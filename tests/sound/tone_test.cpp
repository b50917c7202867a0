// The chip's tone generators as heard: pitch for octave and n on every
// channel, the amplitude of each side, the mix of channels, the enable and
// sync bits, and the output keeping tones above a few kHz free of aliases.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "sound/sound.h"
#include "sound_measure.h"

namespace orvane::test {
namespace {

constexpr uint8_t AMPLITUDE = 0x00, TONE = 0x08, OCTAVE = 0x10, TONE_ON = 0x14, CONTROL = 0x1C;

// Octave register of a channel, with its neighbour's bits left at 0.
uint8_t octave_bits(int ch, int octave) { return static_cast<uint8_t>(octave << ((ch & 1) * 4)); }

std::vector<RegWrite> tone_program(int ch, int octave, int n, uint8_t amplitude) {
    return {{0, static_cast<uint8_t>(AMPLITUDE + ch), amplitude},
            {0, static_cast<uint8_t>(TONE + ch), n},
            {0, static_cast<uint8_t>(OCTAVE + ch / 2), octave_bits(ch, octave)},
            {0, TONE_ON, 1 << ch},
            {0, CONTROL, 1}};
}

struct ToneCase {
    int channel, octave, n;
};

void PrintTo(const ToneCase& c, std::ostream* os) { *os << "channel " << c.channel << " octave " << c.octave << " n " << c.n; }

class TonePitch : public ::testing::TestWithParam<ToneCase> {};

TEST_P(TonePitch, FrequencyFollowsOctaveAndN) {
    const ToneCase c = GetParam();
    const Stereo s = render(tone_program(c.channel, c.octave, c.n, 0x0F), 1.3);
    // The first tenths of a second hold the generator's first period at the
    // power-on setting and the high-pass settling.
    const double measured = frequency(s.left.slice(0.3, 1.3));
    EXPECT_NEAR(measured, tone_hz(c.octave, c.n), tone_hz(c.octave, c.n) * 0.002);
}

INSTANTIATE_TEST_SUITE_P(Table, TonePitch,
                         ::testing::Values(ToneCase{0, 3, 227}, ToneCase{1, 0, 0}, ToneCase{2, 7, 255},
                                           ToneCase{3, 5, 128}, ToneCase{4, 2, 100}, ToneCase{5, 6, 200},
                                           ToneCase{0, 4, 33}, ToneCase{1, 7, 0}, ToneCase{5, 1, 254}),
                         [](const auto& info) {
                             return "channel" + std::to_string(info.param.channel) + "_octave" +
                                    std::to_string(info.param.octave) + "_n" + std::to_string(info.param.n);
                         });

// Each side's amplitude is its nibble, and the output is linear in it.
TEST(ToneAmplitude, EachSideFollowsItsNibbleLinearly) {
    const double f = tone_hz(3, 227);
    const Stereo full = render(tone_program(0, 3, 227, 0xFF), 1.0);
    const double left15 = amplitude_at(full.left.slice(0.2, 1.0), f);
    const double right15 = amplitude_at(full.right.slice(0.2, 1.0), f);
    ASSERT_GT(left15, 1000);
    EXPECT_NEAR(right15, left15, left15 * 0.01);
    for (int left : {0, 1, 7, 12}) {
        for (int right : {0, 3, 8, 15}) {
            const Stereo s = render(tone_program(0, 3, 227, static_cast<uint8_t>(right << 4 | left)), 1.0);
            EXPECT_NEAR(amplitude_at(s.left.slice(0.2, 1.0), f), left15 * left / 15, left15 * 0.01)
                << "left " << left << " right " << right;
            EXPECT_NEAR(amplitude_at(s.right.slice(0.2, 1.0), f), right15 * right / 15, right15 * 0.01)
                << "left " << left << " right " << right;
        }
    }
}

// Six channels at six pitches, on both sides: each is heard at the same
// strength in the mix.
TEST(ToneMix, AllSixChannelsAreHeardTogether) {
    const int ns[6] = {0, 60, 120, 180, 220, 250};
    std::vector<RegWrite> p;
    for (int ch = 0; ch < 6; ++ch) {
        p.push_back({0, static_cast<uint8_t>(AMPLITUDE + ch), 0xFF});
        p.push_back({0, static_cast<uint8_t>(TONE + ch), ns[ch]});
    }
    for (int pair = 0; pair < 3; ++pair) p.push_back({0, static_cast<uint8_t>(OCTAVE + pair), 0x44});
    p.push_back({0, TONE_ON, 0x3F});
    p.push_back({0, CONTROL, 1});
    const Stereo s = render(p, 1.2);
    const double alone = amplitude_at(render(tone_program(0, 4, 0, 0xFF), 1.2).left.slice(0.2, 1.2), tone_hz(4, 0));
    for (int ch = 0; ch < 6; ++ch) {
        EXPECT_NEAR(amplitude_at(s.left.slice(0.2, 1.2), tone_hz(4, ns[ch])), alone, alone * 0.03) << ch;
        EXPECT_NEAR(amplitude_at(s.right.slice(0.2, 1.2), tone_hz(4, ns[ch])), alone, alone * 0.03) << ch;
    }
}

struct SwitchCase {
    const char* name;
    uint8_t reg;
    uint8_t off, on;
};

void PrintTo(const SwitchCase& c, std::ostream* os) { *os << c.name; }

class ToneSwitch : public ::testing::TestWithParam<SwitchCase> {};

// Silent while the bit is clear, the tone once it is set half way through.
TEST_P(ToneSwitch, ToneOnlyWhileTheBitIsSet) {
    const SwitchCase c = GetParam();
    std::vector<RegWrite> p = tone_program(0, 3, 227, 0x0F);
    p.push_back({0, c.reg, c.off});
    p.push_back({at_seconds(0.6), c.reg, c.on});
    const Stereo s = render(p, 1.2);
    const double f = tone_hz(3, 227);
    const double on = amplitude_at(s.left.slice(0.7, 1.2), f);
    EXPECT_GT(on, 1000);
    EXPECT_LT(amplitude_at(s.left.slice(0.05, 0.55), f), on * 0.001);
}

INSTANTIATE_TEST_SUITE_P(Bits, ToneSwitch,
                         ::testing::Values(SwitchCase{"SoundEnable", CONTROL, 0x00, 0x01},
                                           SwitchCase{"ToneEnable", TONE_ON, 0x00, 0x01}),
                         [](const auto& info) { return std::string(info.param.name); });

// How far the right side's tone lags the left's, as a fraction of a period.
double phase_lag(const Stereo& s, double from, double to, double hz) {
    const std::vector<double> l = rising_crossings(s.left.slice(from, to)), r = rising_crossings(s.right.slice(from, to));
    if (l.empty() || r.empty()) return -1;
    const double period = SOUND_RATE / hz;
    return std::fmod(r.front() - l.front() + 10 * period, period) / period;
}

// Two channels at one pitch but started out of step are put in step by the
// sync bit; while it is held no tone is heard.
TEST(ToneSync, SyncBitHoldsAndRealignsTheGenerators) {
    const double f = tone_hz(3, 227);
    std::vector<RegWrite> p = {{0, AMPLITUDE + 0, 0x0F},   {0, AMPLITUDE + 1, 0xF0}, {0, TONE + 0, 227},
                               {0, TONE + 1, 100},         {0, OCTAVE, 0x33},        {0, TONE_ON, 0x03},
                               {0, CONTROL, 1},            {at_seconds(0.3), TONE + 1, 227},
                               {at_seconds(0.7), CONTROL, 3}, {at_seconds(0.8), CONTROL, 1}};
    const Stereo s = render(p, 1.3);
    const double before = phase_lag(s, 0.4, 0.65, f);
    ASSERT_GT(before, 0.1) << "the channels started in step: the test shows nothing";
    ASSERT_LT(before, 0.9) << "the channels started in step: the test shows nothing";
    const double after = phase_lag(s, 0.85, 1.3, f);
    EXPECT_TRUE(after < 0.01 || after > 0.99) << after;
    const double playing = amplitude_at(s.left.slice(0.4, 0.65), f);
    EXPECT_LT(amplitude_at(s.left.slice(0.71, 0.79), f), playing * 0.05);
    EXPECT_LT(amplitude_at(s.right.slice(0.71, 0.79), f), playing * 0.05);
}

// The change takes effect at the T-state it was made at, in the middle of
// a frame, not where the frame is rendered.
TEST(ToneTiming, WriteTakesEffectAtItsTState) {
    for (double when : {0.25, 0.3, 0.4567}) {
        std::vector<RegWrite> p = tone_program(0, 7, 255, 0x0F);
        p[3] = {at_seconds(when), TONE_ON, 1};
        const Stereo s = render(p, when + 0.1);
        size_t onset = 0;
        while (onset < s.left.samples.size() && std::fabs(s.left.samples[onset]) < 100) ++onset;
        // The tone starts high at its next edge (at most one half period,
        // 64 us, later), seen through the filter's fixed delay.
        EXPECT_NEAR(static_cast<double>(onset) / SOUND_RATE, when + 15.0 / SOUND_RATE, 100e-6) << when;
    }
}

// The highest tone, a square wave of 7812.5 Hz, has harmonics far above
// half the sample rate. Sampled without band-limiting they would fold back
// to 5037.5, 10587.5 and 17887.5 Hz; the output holds them 50 dB down.
TEST(ToneAliasing, HighSquareWaveFoldsNoHarmonicsBack) {
    const double f = tone_hz(7, 255);
    const Channel c = render(tone_program(0, 7, 255, 0x0F), 1.2).left.slice(0.2, 1.2);
    const double fundamental = amplitude_at(c, f);
    ASSERT_GT(fundamental, 1000);
    for (int harmonic : {5, 7, 9, 11, 13}) {
        double alias = std::fmod(harmonic * f, SOUND_RATE);
        if (alias > SOUND_RATE / 2.0) alias = SOUND_RATE - alias;
        EXPECT_LT(amplitude_at(c, alias), fundamental * std::pow(10.0, -50.0 / 20)) << harmonic << " at " << alias;
    }
}

}  // namespace
}  // namespace orvane::test
