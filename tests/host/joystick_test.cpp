// The host's joystick as the machine's first: directions and fire press the
// keys 6 to 0 on matrix row 4, and only a change presses or releases one.
#include <gtest/gtest.h>

#include <vector>

#include "host/joystick.h"
#include "sam/keyboard.h"
#include "sam/pc_keys.h"

namespace orvane {
namespace {

// Row 4, bit 0 first: 0, 9, 8, 7, 6; a 0 bit is a key down.
constexpr uint8_t ROW4_UP = 0xFF;
constexpr uint8_t KEY0 = 1, KEY9 = 2, KEY8 = 4, KEY7 = 8, KEY6 = 16;

struct StepCase {
    const char* name;
    std::vector<JoystickReading> readings;
    uint8_t row4;  // after the last reading: the keys down
};

void PrintTo(const StepCase& c, std::ostream* os) { *os << c.name; }

class Joystick : public ::testing::TestWithParam<StepCase> {
protected:
    void SetUp() override { reset(); }
    void TearDown() override { reset(); }
    static void reset() {
        joystick_move(0);
        for (auto& row : key_matrix) row.store(0xFF);
    }
};

TEST_P(Joystick, PressesKeysSixToZero) {
    for (const JoystickReading& r : GetParam().readings) joystick_move(joystick_bits(r));
    EXPECT_EQ(key_matrix[4].load(), static_cast<uint8_t>(ROW4_UP & ~GetParam().row4));
    for (int row = 0; row < KEY_ROWS; ++row) {
        if (row != 4) {
            EXPECT_EQ(key_matrix[row].load(), 0xFF) << "row " << row;
        }
    }
}

//                                    left   right  up     down   button
constexpr JoystickReading REST{false, false, false, false, false};
constexpr JoystickReading LEFT{true, false, false, false, false};
constexpr JoystickReading RIGHT{false, true, false, false, false};
constexpr JoystickReading UP{false, false, true, false, false};
constexpr JoystickReading DOWN{false, false, false, true, false};
constexpr JoystickReading FIRE{false, false, false, false, true};
constexpr JoystickReading UP_LEFT_FIRE{true, false, true, false, true};
constexpr JoystickReading BOTH_WAYS{true, true, true, true, false};

INSTANTIATE_TEST_SUITE_P(
    Readings, Joystick,
    ::testing::Values(StepCase{"rest", {REST}, 0}, StepCase{"left_is_6", {LEFT}, KEY6},
                      StepCase{"right_is_7", {RIGHT}, KEY7}, StepCase{"down_is_8", {DOWN}, KEY8},
                      StepCase{"up_is_9", {UP}, KEY9}, StepCase{"fire_is_0", {FIRE}, KEY0},
                      StepCase{"diagonal_with_fire", {UP_LEFT_FIRE}, KEY9 | KEY6 | KEY0},
                      StepCase{"back_to_rest_releases", {UP_LEFT_FIRE, REST}, 0},
                      StepCase{"left_then_right", {LEFT, RIGHT}, KEY7},
                      StepCase{"both_ways_at_once_is_neither", {BOTH_WAYS}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// A PC key held on one of the same keys stays down while the stick rests,
// and a stick movement elsewhere leaves it alone.
TEST_F(Joystick, RestingStickLeavesAPcKeyAlone) {
    key_event(pc_code("7"), 1);
    joystick_move(joystick_bits(REST));
    joystick_move(joystick_bits(LEFT));
    joystick_move(joystick_bits(REST));
    EXPECT_EQ(key_matrix[4].load(), static_cast<uint8_t>(ROW4_UP & ~KEY7));
    key_event(pc_code("7"), 0);
    EXPECT_EQ(key_matrix[4].load(), ROW4_UP);
}

}  // namespace
}  // namespace orvane
