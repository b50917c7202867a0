#include <gtest/gtest.h>

#include "cpu_fixture.h"

namespace orvane::cputest {
namespace {

constexpr uint16_t DATA = 0xC123;  // page 3, line 2

// Runs CB op on operand r holding v with F = f beforehand, and checks that no
// register other than the operand (and F) changed and that PC moved by two.
struct CbRun {
    uint8_t value;
    uint8_t flags;
};
CbRun run_cb(uint8_t op, uint8_t v, uint8_t f) {
    unsigned r = op & 7;
    distinct_registers();
    cpu.HL = DATA;
    set_operand(r, v);
    set_F(f);
    Z80State before = cpu;
    uint8_t other_memory = mem_read(DATA + 1);
    run_at(CODE, {0xCB, op});
    CbRun out{operand(r), reg_F()};
    // What the registers should be: as before, with the operand, F and PC new.
    Z80State expect = r == 6 ? before : with_register(before, r, out.value);
    expect.AF = static_cast<uint16_t>((expect.AF & 0xFF00) | out.flags);
    expect.PC = CODE + 2;
    EXPECT_TRUE(same_registers(cpu, expect)) << "op " << std::hex << int{op};
    EXPECT_EQ(mem_read(DATA + 1), other_memory);
    return out;
}

class CbGroup : public MachineTest {};

TEST_F(CbGroup, RotatesAndShiftsOnEveryOperandGiveResultAndFreshFlags) {
    for (const auto& c : rotate_cases) {
        for (unsigned r = 0; r < 8; ++r) {
            auto op = static_cast<uint8_t>(c.op << 3 | r);
            CbRun got = run_cb(op, c.value, c.f_before);
            EXPECT_EQ(got.value, c.result) << "op " << std::hex << int{op} << " on " << int{c.value};
            EXPECT_EQ(got.flags, c.f_after) << "op " << std::hex << int{op} << " on " << int{c.value};
        }
    }
}

TEST_F(CbGroup, RotateRuleMatchesTheTable) {
    for (const auto& c : rotate_cases) {
        core::Rotated got = core::rotate8(c.op, c.value, c.f_before & FLAG_C);
        EXPECT_EQ(got.value, c.result) << "op " << c.op << " on " << int{c.value};
        EXPECT_EQ(got.flags, c.f_after) << "op " << c.op << " on " << int{c.value};
    }
}

struct BitCase {
    unsigned bit;
    uint8_t value;
    uint8_t f_before;
    uint8_t f_after;
};
constexpr BitCase bit_cases[] = {
    {7, 0x80, 0x00, 0x10},  // a set bit 7 does not set S
    {0, 0x00, 0xFF, 0xFD},  // N cleared, S, P/V, C, 5, 3 kept, Z set
    {0, 0x01, 0xFF, 0xBD},  // Z cleared
    {3, 0xF7, 0x28, 0x78},  // bits 5 and 3 kept; a zero bit does not set P/V
    {5, 0x20, 0x43, 0x11},  // Z from before is cleared, C kept
    {6, 0xBF, 0x00, 0x50},
};

TEST_F(CbGroup, BitTestsOneBitAndChangesOnlyF) {
    for (const auto& c : bit_cases) {
        EXPECT_EQ(core::bit_test8(c.bit, c.value, c.f_before), c.f_after);
        for (unsigned r = 0; r < 8; ++r) {
            auto op = static_cast<uint8_t>(0x40 | c.bit << 3 | r);
            CbRun got = run_cb(op, c.value, c.f_before);
            EXPECT_EQ(got.value, c.value) << "op " << std::hex << int{op};
            EXPECT_EQ(got.flags, c.f_after) << "op " << std::hex << int{op};
        }
    }
}

TEST_F(CbGroup, ResAndSetChangeOneBitAndLeaveF) {
    for (unsigned b = 0; b < 8; ++b) {
        for (unsigned r = 0; r < 8; ++r) {
            auto res = static_cast<uint8_t>(0x80 | b << 3 | r);
            auto set = static_cast<uint8_t>(0xC0 | b << 3 | r);
            CbRun got = run_cb(res, 0xFF, 0x28);
            EXPECT_EQ(got.value, static_cast<uint8_t>(~(1u << b))) << "op " << std::hex << int{res};
            EXPECT_EQ(got.flags, 0x28);
            got = run_cb(res, 0xA5 & ~(1u << b), 0xD7);  // already clear
            EXPECT_EQ(got.value, 0xA5 & ~(1u << b));
            EXPECT_EQ(got.flags, 0xD7);
            got = run_cb(set, 0x00, 0xFF);
            EXPECT_EQ(got.value, 1u << b) << "op " << std::hex << int{set};
            EXPECT_EQ(got.flags, 0xFF);
        }
    }
}

// The write of (HL) is what marks the line for the screen: BIT must not
// write, RES and SET must write even when the byte stays the same.
TEST_F(CbGroup, MemoryOperandIsWrittenBackExceptByBit) {
    struct Case {
        uint8_t op;
        uint8_t value;
        uint8_t result;
        bool writes;
    } cases[] = {
        {0x46, 0x00, 0x00, false},  // BIT 0,(HL)
        {0x7E, 0xFF, 0xFF, false},  // BIT 7,(HL)
        {0x86, 0xFE, 0xFE, true},   // RES 0,(HL) on a clear bit
        {0xC6, 0x01, 0x01, true},   // SET 0,(HL) on a set bit
        {0x06, 0x00, 0x00, true},   // RLC (HL) of zero
        {0x3E, 0x02, 0x01, true},   // SRL (HL)
    };
    for (const auto& c : cases) {
        cpu.HL = DATA;
        mem_write(DATA, c.value);
        poke(CODE, {0xCB, c.op});
        clear_dirty();
        cpu.PC = CODE;
        step();
        EXPECT_EQ(mem_read(DATA), c.result) << std::hex << int{c.op};
        EXPECT_EQ(bus.written[DATA / LINE_SIZE], c.writes ? 1 : 0) << std::hex << int{c.op};
        EXPECT_EQ(dirty_lines(), c.writes ? 1 : 0) << std::hex << int{c.op};
        EXPECT_EQ(cpu.PC, CODE + 2);
    }
}

}  // namespace
}  // namespace orvane::cputest
