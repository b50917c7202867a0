// The sound as the processor reaches it: OUT to 0x1FF selects a register
// and OUT to 0x0FF writes it (address bit 8 tells them apart), and bit 4 of
// port 254 is the beeper; each is stamped with emulated time.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "sam/events.h"
#include "sam/frame_geometry.h"
#include "sam/ports.h"
#include "sam/processor.h"
#include "sound/sound.h"
#include "sound_measure.h"
#include "test_support.h"

namespace orvane::test {
namespace {

class SoundPorts : public ::testing::Test {
protected:
    void SetUp() override {
        fresh_machine();
        sound_power_on();
        cpu.tstates = 0;
    }
    void TearDown() override { release_machine(); }
};

// Bytes sent to port 0xFF with the given high address byte.
using Outs = std::vector<std::pair<uint8_t, uint8_t>>;

struct PortCase {
    const char* name;
    Outs outs;
    bool tone;  // whether channel 0's 440 Hz is heard on the left
};

void PrintTo(const PortCase& c, std::ostream* os) { *os << c.name; }

class SoundPortDecoding : public SoundPorts, public ::testing::WithParamInterface<PortCase> {};

TEST_P(SoundPortDecoding, AddressBitEightSelectsTheRegister) {
    for (const auto& [high, value] : GetParam().outs) port_out(0xFF, high, value);
    const Stereo s = render_from(machine_now(), 1.0);
    const double at_440 = amplitude_at(s.left.slice(0.2, 1.0), tone_hz(3, 227));
    if (GetParam().tone)
        EXPECT_GT(at_440, 1000);
    else
        EXPECT_LT(at_440, 1.0);
}

// Channel 0 at 440 Hz on the left: amplitude, tone, octave, tone enable and
// the sound enable, each a select and a write.
Outs tone_outs(uint8_t select_high, uint8_t write_high) {
    Outs o;
    for (auto [reg, value] : std::vector<std::pair<uint8_t, uint8_t>>{
             {0x00, 0x0F}, {0x08, 227}, {0x10, 0x03}, {0x14, 0x01}, {0x1C, 0x01}}) {
        o.push_back({select_high, reg});
        o.push_back({write_high, value});
    }
    return o;
}

INSTANTIATE_TEST_SUITE_P(
    Outs, SoundPortDecoding,
    ::testing::Values(PortCase{"Ports1FFAnd0FF", tone_outs(0x01, 0x00), true},
                      PortCase{"OtherHighBytes", tone_outs(0xFF, 0xFE), true},
                      // With bit 8 the same for both, every byte is a select
                      // (or every one a write to register 0): no tone.
                      PortCase{"AllSelects", tone_outs(0x01, 0x01), false},
                      PortCase{"AllWrites", tone_outs(0x00, 0x00), false}),
    [](const auto& info) { return std::string(info.param.name); });

struct BeeperCase {
    uint8_t value;
    bool heard;
};

void PrintTo(const BeeperCase& c, std::ostream* os) { *os << static_cast<int>(c.value); }

class SoundBeeperPort : public SoundPorts, public ::testing::WithParamInterface<BeeperCase> {};

// Only bit 4 moves the speaker: the border bits and the tape MIC output
// (bit 3) do not.
TEST_P(SoundBeeperPort, BitFourOfPort254IsTheBeeper) {
    port_out(254, 0, GetParam().value);
    const Stereo s = render_from(machine_now(), 0.05);
    double peak = 0;
    for (double v : s.left.samples) peak = std::max(peak, v);
    if (GetParam().heard)
        EXPECT_GT(peak, 1000);
    else
        EXPECT_EQ(peak, 0);
}

INSTANTIATE_TEST_SUITE_P(Values, SoundBeeperPort,
                         ::testing::Values(BeeperCase{0x10, true}, BeeperCase{0x17, true}, BeeperCase{0xFF, true},
                                           BeeperCase{0x08, false}, BeeperCase{0x07, false},
                                           BeeperCase{0xEF, false}),
                         [](const auto& info) { return "value_" + std::to_string(info.param.value); });

// Writes are stamped with the processor's T-state: one made well into a
// later frame is heard from that T-state on, not from the frame's start.
TEST_F(SoundPorts, WritesAreStampedWithEmulatedTime) {
    const uint64_t t = 5 * T_STATES_PER_FRAME + 60000;
    cpu.tstates = t;
    port_out(254, 0, 0x10);
    const Stereo s = render_from(0, 0.5);
    const double expected = static_cast<double>(t) * SOUND_RATE / SOUND_TSTATE_HZ + 15;
    size_t onset = 0;
    while (onset < s.left.samples.size() && s.left.samples[onset] < 1000) ++onset;
    EXPECT_NEAR(static_cast<double>(onset), expected, 2);
}

}  // namespace
}  // namespace orvane::test
