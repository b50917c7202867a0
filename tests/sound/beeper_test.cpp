// The beeper as heard: its pitch from the T-states of its level changes,
// exact to well under a sample, on both sides alike.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "sound/sound.h"
#include "sound_measure.h"

namespace orvane::test {
namespace {

std::vector<uint64_t> square_wave(uint64_t start, uint64_t half_period, double seconds) {
    std::vector<uint64_t> t;
    for (uint64_t at = start; at < at_seconds(seconds); at += half_period) t.push_back(at);
    return t;
}

class BeeperPitch : public ::testing::TestWithParam<uint64_t> {};

// Half periods that fall between samples and between chip clocks still
// give their exact pitch: 6 MHz / (2 * half period).
TEST_P(BeeperPitch, FrequencyFollowsTheTStatesOfTheToggles) {
    const uint64_t half = GetParam();
    const Stereo s = render_beeper(square_wave(1000, half, 1.3), 1.3);
    const double expected = static_cast<double>(SOUND_TSTATE_HZ) / (2.0 * static_cast<double>(half));
    EXPECT_NEAR(frequency(s.left.slice(0.3, 1.3)), expected, expected * 0.0005);
    const double left = amplitude_at(s.left.slice(0.3, 1.3), expected);
    EXPECT_GT(left, 1000);
    EXPECT_NEAR(amplitude_at(s.right.slice(0.3, 1.3), expected), left, left * 0.001);
}

INSTANTIATE_TEST_SUITE_P(HalfPeriods, BeeperPitch, ::testing::Values(30000, 6818, 2999, 1001, 601, 401),
                         [](const auto& info) { return "half_period_" + std::to_string(info.param); });

// The first change is heard at its T-state (through the filter's delay),
// wherever in the frame it falls: within a tenth of a sample, the reading's
// own precision between two samples.
TEST(BeeperTiming, FirstEdgeAtItsTState) {
    for (uint64_t start : {uint64_t{1}, FRAME_TSTATES / 2 + 7, 3 * FRAME_TSTATES - 1, at_seconds(0.3333)}) {
        const Stereo s = render_beeper({start}, static_cast<double>(start) / SOUND_TSTATE_HZ + 0.05);
        // The band-limited step passes half way at the moment of the change.
        // Its full height is read just after it has settled, before the
        // output's high-pass has taken much of it away.
        const std::vector<double>& v = s.left.samples;
        size_t rise = 0;
        while (rise < v.size() && v[rise] < 100) ++rise;
        ASSERT_LT(rise + 30, v.size());
        double full = 0;
        for (size_t k = rise + 20; k < rise + 30; ++k) full += v[k] / 10;
        size_t i = 0;
        while (i < s.left.samples.size() && s.left.samples[i] < full / 2) ++i;
        ASSERT_LT(i, s.left.samples.size());
        ASSERT_GT(i, 0u);
        const double a = s.left.samples[i - 1], b = s.left.samples[i];
        const double half_way = static_cast<double>(i - 1) + (full / 2 - a) / (b - a);
        const double expected = static_cast<double>(start) * SOUND_RATE / SOUND_TSTATE_HZ + 15;
        EXPECT_NEAR(half_way, expected, 0.1) << start;
    }
}

// A change stamped beyond the next render's T-state runs the sound ahead,
// but each render still returns its own stretch of time, and the change is
// heard where it was stamped.
TEST(BeeperTiming, RendersKeepTheirOwnStretchWhenAChangeRunsAhead) {
    sound_power_on();
    const uint64_t stamp = 2 * FRAME_TSTATES + 5000;
    sound_beeper(stamp, true);
    std::vector<double> left;
    size_t total = 0;
    for (uint64_t f = 1; f <= 4; ++f) {
        const SoundBlock b = sound_render(f * FRAME_TSTATES);
        total += b.frames;
        EXPECT_EQ(total, f * FRAME_TSTATES * 4 / 3 * 441 / 80000) << "frame " << f;
        for (size_t i = 0; i < b.frames; ++i) left.push_back(b.samples[2 * i]);
    }
    size_t onset = 0;
    while (onset < left.size() && left[onset] < 1000) ++onset;
    EXPECT_NEAR(static_cast<double>(onset), static_cast<double>(stamp) * SOUND_RATE / SOUND_TSTATE_HZ + 15, 2);
}

// Time skipped (max speed, nothing recording) makes no samples; the sound
// runs on through it, so what follows starts from silence, whatever level
// the skipped time left, and a change after it is heard at its T-state.
TEST(BeeperTiming, SkippedTimeMakesNoSamplesAndTheSoundRunsOn) {
    auto samples_to = [](uint64_t t) { return t * 4 / 3 * 441 / 80000; };
    sound_power_on();
    sound_beeper(1000, true);
    sound_skip(10 * FRAME_TSTATES);
    const SoundBlock quiet = sound_render(11 * FRAME_TSTATES);
    ASSERT_EQ(quiet.frames, samples_to(11 * FRAME_TSTATES) - samples_to(10 * FRAME_TSTATES));
    int loudest = 0;
    for (size_t i = 0; i < 2 * quiet.frames; ++i) loudest = std::max(loudest, std::abs(int{quiet.samples[i]}));
    EXPECT_EQ(loudest, 0);
    const uint64_t stamp = 11 * FRAME_TSTATES + 5000;
    sound_beeper(stamp, false);
    const SoundBlock b = sound_render(12 * FRAME_TSTATES);
    size_t fall = 0;
    while (fall < b.frames && b.samples[2 * fall] > -1000) ++fall;
    EXPECT_NEAR(static_cast<double>(fall),
                static_cast<double>(stamp) * SOUND_RATE / SOUND_TSTATE_HZ + 15 -
                    static_cast<double>(samples_to(11 * FRAME_TSTATES)),
                2);
}

}  // namespace
}  // namespace orvane::test
