// IN A,(n) and OUT (n),A: which bytes make up the port address.
#include "base_fixture.h"
#include "sam/keyboard.h"
#include "sam/ports.h"
#include "video/palette.h"

namespace orvane::test {
namespace {

class PortTest : public CpuTest {
protected:
    void SetUp() override {
        CpuTest::SetUp();
        for (auto& row : key_matrix) row = 0xFF;
    }
    void TearDown() override {
        for (auto& row : key_matrix) row = 0xFF;
        CpuTest::TearDown();
    }
};

// The keyboard port selects rows by the zero bits of the high byte, so it
// shows that A before the instruction is that high byte.
TEST_F(PortTest, InputTakesAAsTheHighByte) {
    key_matrix[7] = 0xFE;  // a key held in row 7 only
    cpu.AF = 0x7FA5;
    step_at(0x8000, {0xDB, 0xFE});
    EXPECT_EQ(reg_A(), 0x1E);
    EXPECT_EQ(reg_F(), 0xA5);
    EXPECT_EQ(cpu.PC, 0x8002);

    cpu.AF = 0xFE00;  // row 0 selected: nothing held there
    step_at(0x8000, {0xDB, 0xFE});
    EXPECT_EQ(reg_A(), 0x1F);
}

// Port 253 keeps the last byte written: the operand is the low byte and A
// the value, both ways.
TEST_F(PortTest, OutputAndInputRoundTrip) {
    cpu.AF = 0x5C00;
    step_at(0x8000, {0xD3, 0xFD});
    EXPECT_EQ(port_mirror[0xFD], 0x5C);
    EXPECT_EQ(cpu.PC, 0x8002);
    cpu.AF = 0x0000;
    step_at(0x8000, {0xDB, 0xFD});
    EXPECT_EQ(reg_A(), 0x5C);
}

// The CLUT port takes its entry number from the high byte, which OUT (n),A
// sets to 0: A = 35h changes entry 0, not entry 5.
TEST_F(PortTest, OutputPutsZeroOnTheHighByte) {
    const uint8_t colour = 0x35;
    RGB want = sam_rgb(colour);
    if (want.r == 0 && want.g == 0 && want.b == 0) GTEST_SKIP() << "colour conversion not available in this build";
    pc_palette[0] = pc_palette[5] = RGB{0, 0, 0, 0};
    cpu.AF = static_cast<uint16_t>(colour << 8);
    step_at(0x8000, {0xD3, 0xF8});
    EXPECT_EQ(pc_palette[0].r, want.r);
    EXPECT_EQ(pc_palette[0].g, want.g);
    EXPECT_EQ(pc_palette[0].b, want.b);
    EXPECT_EQ(pc_palette[5].r + pc_palette[5].g + pc_palette[5].b, 0);
}

}  // namespace
}  // namespace orvane::test
