// A key pressed and let go between two scans of the keyboard still reaches
// the machine: the rows as the ports read them keep every press down until
// a whole frame has passed after the one it came in; a key held longer goes
// up when it is let go; SHIFT lifted by the key mapping goes up at once.
#include <gtest/gtest.h>

#include "sam/events.h"
#include "sam/frame.h"
#include "sam/keyboard.h"
#include "sam/ports.h"
#include "test_support.h"

namespace orvane {
namespace {

constexpr int32_t PC_A = 0x1E, PC_3 = 0x04, PC_SHIFT = 0x2A;

class ShortKey : public ::testing::Test {
protected:
    void SetUp() override {
        test::fresh_machine();
        keyboard_clear();
        shift_held = 0;
    }
    void TearDown() override {
        keyboard_clear();
        shift_held = 0;
        test::release_machine();
    }
    // Keyboard row 1 (A in bit 0) through port 254, as the ROM scans it.
    static bool a_down() { return !(port_in(254, 0xFD) & 0x01); }
};

// Through the frame loop's own boundary.
TEST_F(ShortKey, PressAndReleaseInOneFrameStaysDownForTheWholeNextFrame) {
    key_event(PC_A, 1);
    key_event(PC_A, 0);
    EXPECT_TRUE(a_down()) << "the rest of the frame it came in";
    ASSERT_TRUE(frame_work());
    EXPECT_TRUE(a_down()) << "the whole next frame";
    ASSERT_TRUE(frame_work());
    EXPECT_FALSE(a_down());
}

TEST_F(ShortKey, KeyHeldOverTwoBoundariesGoesUpWhenLetGo) {
    key_event(PC_A, 1);
    keyboard_frame();
    keyboard_frame();
    EXPECT_TRUE(a_down());
    key_event(PC_A, 0);
    EXPECT_FALSE(a_down());
}

// Released a frame after its press: up at the next boundary, not before.
TEST_F(ShortKey, KeyLetGoInTheFrameAfterItsPressGoesUpAtTheNextBoundary) {
    key_event(PC_A, 1);
    keyboard_frame();
    key_event(PC_A, 0);
    EXPECT_TRUE(a_down());
    keyboard_frame();
    EXPECT_FALSE(a_down());
}

// Shift and 3 pressed quickly for "#": the mapping lifts SHIFT for SYMBOL+L,
// and the machine must not see SHIFT with them, though it was pressed in
// this frame.
TEST_F(ShortKey, ShiftLiftedByTheMappingIsUpAtOnce) {
    key_event(PC_SHIFT, 1);
    EXPECT_FALSE(port_in(254, 0xFE) & 0x01) << "SHIFT down";
    key_event(PC_3, 1);
    EXPECT_TRUE(port_in(254, 0xFE) & 0x01) << "SHIFT up for SYMBOL+L";
    EXPECT_FALSE(port_in(254, 0x7F) & 0x02) << "SYMBOL down";
}

TEST_F(ShortKey, ClearForgetsThePresses) {
    key_event(PC_A, 1);
    key_event(PC_A, 0);
    keyboard_clear();
    EXPECT_FALSE(a_down());
}

}  // namespace
}  // namespace orvane
