// The envelope generators as heard on channels 2 and 5: the eight shapes
// step by step, the inverted right side, the 3-bit resolution and the two
// clocks (the address writes, or the tone of channel 1 or 4).
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "sound_measure.h"

namespace orvane::test {
namespace {

constexpr uint8_t AMPLITUDE = 0x00, TONE = 0x08, OCTAVE = 0x10, TONE_ON = 0x14, ENVELOPE = 0x18, CONTROL = 0x1C;
constexpr uint8_t ENV_ON = 0x80, EXTERNAL = 0x20, THREE_BITS = 0x10, INVERT_RIGHT = 0x01;

constexpr double REFERENCE_END = 0.3;  // the carrier without an envelope until then
constexpr double STEP = 0.01;          // seconds between envelope clocks
constexpr int STEPS = 40;

// Channel 2 (or 5) carries a 1957 Hz tone at full amplitude. Its level is
// heard without an envelope first, then with the envelope `control`,
// clocked by an address write every STEP seconds. The result is the
// envelope level heard during each step, 0-15 on each side: the carrier's
// strength against its strength without the envelope. (Its strength at its
// own frequency, as the level's slow shifts move the peaks.)
struct Heard {
    std::vector<double> left, right;
};

Heard hear_envelope(int e, uint8_t control) {
    const int ch = 2 + 3 * e;
    std::vector<RegWrite> p = {{0, static_cast<uint8_t>(AMPLITUDE + ch), 0xFF},
                               {0, static_cast<uint8_t>(TONE + ch), 0},
                               {0, static_cast<uint8_t>(OCTAVE + ch / 2), ch & 1 ? 0x60 : 0x06},
                               {0, TONE_ON, 1 << ch},
                               {0, CONTROL, 1},
                               {at_seconds(REFERENCE_END), static_cast<uint8_t>(ENVELOPE + e), control}};
    for (int k = 1; k < STEPS; ++k) p.push_back({at_seconds(REFERENCE_END + k * STEP), 0, SELECT_ONLY});
    const Stereo s = render(p, REFERENCE_END + STEPS * STEP);
    const double f = tone_hz(6, 0);
    const double full_left = amplitude_at(s.left.slice(0.1, REFERENCE_END - 0.01), f);
    const double full_right = amplitude_at(s.right.slice(0.1, REFERENCE_END - 0.01), f);
    Heard h;
    for (int k = 0; k < STEPS; ++k) {
        // The middle of each step, away from the filter's smear of its edges.
        const double from = REFERENCE_END + k * STEP + 0.001, to = REFERENCE_END + (k + 1) * STEP - 0.001;
        h.left.push_back(16 * amplitude_at(s.left.slice(from, to), f) / full_left);
        h.right.push_back(16 * amplitude_at(s.right.slice(from, to), f) / full_right);
    }
    return h;
}

struct ShapeCase {
    const char* name;
    int shape;
    std::function<int(int)> level;  // at step k, 0-15
};

void PrintTo(const ShapeCase& c, std::ostream* os) { *os << c.name; }

const ShapeCase shapes[] = {
    {"Zero", 0, [](int) { return 0; }},
    {"Maximum", 1, [](int) { return 15; }},
    {"SingleDecay", 2, [](int k) { return k < 16 ? 15 - k : 0; }},
    {"RepetitiveDecay", 3, [](int k) { return 15 - k % 16; }},
    {"SingleTriangle", 4, [](int k) { return k < 16 ? k : k < 32 ? 31 - k : 0; }},
    {"RepetitiveTriangle", 5, [](int k) { return k % 32 < 16 ? k % 32 : 31 - k % 32; }},
    {"SingleAttack", 6, [](int k) { return k < 16 ? k : 0; }},
    {"RepetitiveAttack", 7, [](int k) { return k % 16; }},
};

class EnvelopeShape : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(EnvelopeShape, LevelFollowsTheShapeStepByStep) {
    const ShapeCase& c = GetParam();
    for (int e : {0, 1}) {
        const Heard h = hear_envelope(e, static_cast<uint8_t>(ENV_ON | EXTERNAL | c.shape << 1));
        for (int k = 0; k < STEPS; ++k) {
            EXPECT_NEAR(h.left[k], c.level(k), 0.5) << "envelope " << e << " step " << k;
            EXPECT_NEAR(h.right[k], c.level(k), 0.5) << "envelope " << e << " step " << k;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Shapes, EnvelopeShape, ::testing::ValuesIn(shapes),
                         [](const auto& info) { return std::string(info.param.name); });

// Inverted, the right side runs the other way; at 3 bits both sides lose
// their odd levels.
TEST(EnvelopeSides, RightInvertsAndThreeBitsDropTheLowBit) {
    const ShapeCase& attack = shapes[7];
    const Heard inverted = hear_envelope(0, ENV_ON | EXTERNAL | 7 << 1 | INVERT_RIGHT);
    const Heard coarse = hear_envelope(1, ENV_ON | EXTERNAL | THREE_BITS | 7 << 1 | INVERT_RIGHT);
    for (int k = 0; k < STEPS; ++k) {
        EXPECT_NEAR(inverted.left[k], attack.level(k), 0.5) << k;
        EXPECT_NEAR(inverted.right[k], 15 - attack.level(k), 0.5) << k;
        EXPECT_NEAR(coarse.left[k], attack.level(k) & 14, 0.5) << k;
        EXPECT_NEAR(coarse.right[k], (15 - attack.level(k)) & 14, 0.5) << k;
    }
}

// Clocked inside the chip, the envelope steps once a period of channel 1's
// (4's) tone: a repeating attack is a sawtooth of that frequency / 16.
TEST(EnvelopeClock, InternalClockIsTheToneOfChannelOneOrFour) {
    constexpr int N = 100;
    const double carrier = tone_hz(7, 0), expected = tone_hz(2, N) / 16;
    for (int e : {0, 1}) {
        const int ch = 2 + 3 * e, clocking = 1 + 3 * e;
        std::vector<RegWrite> p = {{0, static_cast<uint8_t>(AMPLITUDE + ch), 0xFF},
                                   {0, static_cast<uint8_t>(TONE + ch), 0},
                                   {0, static_cast<uint8_t>(TONE + clocking), N},
                                   // Octave 7 for the carrier, 2 for the clock.
                                   {0, OCTAVE + 1, e ? 0x00 : 0x07},
                                   {0, OCTAVE, e ? 0x00 : 0x20},
                                   {0, OCTAVE + 2, e ? 0x72 : 0x00},
                                   {0, TONE_ON, 1 << ch},
                                   {0, CONTROL, 1},
                                   {0, static_cast<uint8_t>(ENVELOPE + e), ENV_ON | 7 << 1}};
        const Channel c = render(p, 2.2).left.slice(0.2, 2.2);
        // The carrier's strength in windows of 2 ms rises and falls with the
        // sawtooth.
        constexpr double WINDOW = 0.002;
        Channel level;
        for (double t = 0; t + WINDOW <= c.seconds(); t += WINDOW) level.samples.push_back(amplitude_at(c.slice(t, t + WINDOW), carrier));
        const std::vector<double> rises = rising_crossings(level);
        ASSERT_GE(rises.size(), 2u);
        const double measured = static_cast<double>(rises.size() - 1) / ((rises.back() - rises.front()) * WINDOW);
        EXPECT_NEAR(measured, expected, expected * 0.02) << e;
    }
}

}  // namespace
}  // namespace orvane::test
