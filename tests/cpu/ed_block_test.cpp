#include <gtest/gtest.h>

#include <vector>

#include "cpu_fixture.h"

namespace orvane::cputest {
namespace {

class EdBlock : public MachineTest {
protected:
    // A block transfer's registers: from HL to DE, BC elements, F before.
    static void set_transfer(uint16_t hl, uint16_t de, uint16_t bc, uint8_t f) {
        cpu.HL = hl;
        cpu.DE = de;
        cpu.BC = bc;
        set_F(f);
    }
};

TEST_F(EdBlock, SingleTransferStepsAndTheirFlags) {
    struct Case {
        uint8_t op;  // LDI or LDD
        uint16_t bc;
        uint8_t f_before;
        int dir;
        uint8_t f_after;
    } cases[] = {
        {0xA0, 1, 0xFF, 1, 0xE9},   // last element: P/V, H, N clear; S, Z, C, 5, 3 kept
        {0xA0, 0, 0x00, 1, 0x04},   // BC 0 wraps to 0xFFFF: elements remain
        {0xA8, 2, 0x16, -1, 0x04},  // LDD
        {0xA8, 1, 0x2B, -1, 0x29},
    };
    for (const auto& c : cases) {
        set_transfer(0x9100, 0xA200, c.bc, c.f_before);
        mem_write(0x9100, 0x5C);
        mem_write(0xA200, 0x00);
        run_at(CODE, {0xED, c.op});
        EXPECT_EQ(mem_read(0xA200), 0x5C);
        EXPECT_EQ(cpu.HL, 0x9100 + c.dir);
        EXPECT_EQ(cpu.DE, 0xA200 + c.dir);
        EXPECT_EQ(cpu.BC, static_cast<uint16_t>(c.bc - 1));
        EXPECT_EQ(reg_F(), c.f_after) << std::hex << int{c.op} << " BC " << c.bc;
        EXPECT_EQ(cpu.PC, CODE + 2);
    }
}

// LDIR hands each element back to the run loop: PC returns to its ED byte
// while elements remain.
TEST_F(EdBlock, LdirCopiesOneElementPerStep) {
    poke(0x9000, {0x11, 0x22});
    set_transfer(0x9000, 0xA000, 2, 0x00);
    run_at(CODE, {0xED, 0xB0});
    EXPECT_EQ(mem_read(0xA000), 0x11);
    EXPECT_EQ(mem_read(0xA001), 0x00);
    EXPECT_EQ(cpu.BC, 1);
    EXPECT_EQ(reg_F(), FLAG_PV);
    EXPECT_EQ(cpu.PC, CODE);

    step();
    EXPECT_EQ(mem_read(0xA001), 0x22);
    EXPECT_EQ(cpu.BC, 0);
    EXPECT_EQ(reg_F(), 0x00);
    EXPECT_EQ(cpu.PC, CODE + 2);
    EXPECT_EQ(cpu.HL, 0x9002);
    EXPECT_EQ(cpu.DE, 0xA002);
}

// Each element reads memory anew, so a copy onto the next byte spreads the
// first byte along the block.
TEST_F(EdBlock, LdirOverlappingByOneFillsTheBlock) {
    poke(0x9000, {0x7E, 1, 2, 3, 4, 5, 6, 7, 8});
    set_transfer(0x9000, 0x9001, 8, 0x00);
    poke(CODE, {0xED, 0xB0});
    cpu.PC = CODE;
    int steps = 0;
    do {
        step();
        ++steps;
    } while (cpu.PC == CODE && steps < 100);
    EXPECT_EQ(steps, 8);
    for (uint16_t a = 0x9000; a <= 0x9008; ++a) EXPECT_EQ(mem_read(a), 0x7E) << std::hex << a;
    EXPECT_EQ(mem_read(0x9009), 0x00);
}

// LDDR runs every element in one run without a deadline; a count of 0 is
// 65536 elements, which copies the whole address space onto itself shifted
// by 32 KB.
TEST_F(EdBlock, LddrWithZeroCountCopies65536BytesInOneRun) {
    for (unsigned a = 0; a < 0x10000; ++a) mem_write(static_cast<uint16_t>(a), static_cast<uint8_t>(a ^ (a >> 8)));
    poke(CODE, {0xED, 0xB8, 0x76});  // and the HALT that ends the run
    std::vector<uint8_t> before(0x10000);
    for (unsigned a = 0; a < 0x10000; ++a) before[a] = mem_read(static_cast<uint16_t>(a));
    clear_dirty();
    set_transfer(0xFFFF, 0x7FFF, 0, 0xFF);
    run_whole_at(CODE, {0xED, 0xB8});
    EXPECT_EQ(cpu.PC, CODE + 2);
    EXPECT_EQ(cpu.BC, 0);
    EXPECT_EQ(cpu.HL, 0xFFFF);
    EXPECT_EQ(cpu.DE, 0x7FFF);
    EXPECT_EQ(reg_F(), 0xE9);
    // Lower half: the upper half's bytes. Upper half: copied from the lower
    // half after it was overwritten, so the same bytes again.
    int wrong = 0;
    for (unsigned a = 0; a < 0x10000; ++a)
        if (mem_read(static_cast<uint16_t>(a)) != before[a | 0x8000]) ++wrong;
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(dirty_lines(), LINES);
}

TEST_F(EdBlock, LddrCopiesDownwardsAndClearsParity) {
    poke(0x9000, {1, 2, 3});
    set_transfer(0x9002, 0xA002, 3, 0x96);
    run_whole_at(CODE, {0xED, 0xB8});
    EXPECT_EQ(mem_read(0xA000), 1);
    EXPECT_EQ(mem_read(0xA001), 2);
    EXPECT_EQ(mem_read(0xA002), 3);
    EXPECT_EQ(mem_read(0x9FFF), 0);
    EXPECT_EQ(cpu.HL, 0x8FFF);
    EXPECT_EQ(cpu.DE, 0x9FFF);
    EXPECT_EQ(reg_F(), 0x80);
    EXPECT_EQ(cpu.PC, CODE + 2);
}

TEST_F(EdBlock, CompareStepFlags) {
    struct Case {
        uint8_t op;
        uint8_t a;
        uint8_t m;
        uint16_t bc;
        uint8_t f_before;
        uint8_t f_after;
    } cases[] = {
        {0xA1, 0x10, 0x01, 1, 0x01, 0x13},  // CPI: half borrow, C kept, P/V clear on the last
        {0xA1, 0x10, 0x10, 2, 0x28, 0x46},  // equal: Z; elements remain: P/V; 5, 3 cleared
        {0xA9, 0x00, 0x01, 3, 0x00, 0x96},  // CPD: S, H, P/V, N; C not touched by the borrow
        {0xA9, 0x80, 0x7F, 1, 0xFE, 0x12},  // no overflow flag from the compare
    };
    for (const auto& c : cases) {
        cpu.AF = static_cast<uint16_t>(c.a << 8 | c.f_before);
        cpu.HL = 0x9100;
        cpu.BC = c.bc;
        mem_write(0x9100, c.m);
        run_at(CODE, {0xED, c.op});
        EXPECT_EQ(reg_F(), c.f_after) << std::hex << int{c.op} << " A " << int{c.a} << " m " << int{c.m};
        EXPECT_EQ(reg_A(), c.a);
        EXPECT_EQ(cpu.BC, c.bc - 1);
        EXPECT_EQ(cpu.HL, c.op == 0xA1 ? 0x9101 : 0x90FF);
    }
}

TEST_F(EdBlock, RepeatingComparesStopAtAMatchOrTheEnd) {
    struct Case {
        uint8_t op;
        uint8_t a;
        uint16_t hl;
        uint16_t bc;
        uint16_t hl_after;
        uint16_t bc_after;
        uint8_t f_after;
    } cases[] = {
        {0xB1, 0x11, 0x9100, 5, 0x9101, 4, 0x46},  // CPIR: found at once
        {0xB1, 0x33, 0x9100, 5, 0x9103, 2, 0x46},  // CPIR: the third byte
        {0xB1, 0x99, 0x9100, 4, 0x9104, 0, 0x02},  // CPIR: not found, P/V clear at the end
        {0xB1, 0x55, 0x9100, 4, 0x9104, 0, 0x42},  // CPIR: the last byte matches
        {0xB9, 0x22, 0x9104, 5, 0x9100, 1, 0x46},  // CPDR: the fourth byte down
        {0xB9, 0x00, 0x9101, 2, 0x90FF, 0, 0x92},  // CPDR: not found, half borrow from 0x11
    };
    for (const auto& c : cases) {
        poke(0x9100, {0x11, 0x22, 0x33, 0x55, 0x99});
        cpu.AF = static_cast<uint16_t>(c.a << 8);
        cpu.HL = c.hl;
        cpu.BC = c.bc;
        run_whole_at(CODE, {0xED, c.op});
        EXPECT_EQ(cpu.HL, c.hl_after) << std::hex << int{c.op} << " A " << int{c.a};
        EXPECT_EQ(cpu.BC, c.bc_after) << std::hex << int{c.op} << " A " << int{c.a};
        EXPECT_EQ(reg_F(), c.f_after) << std::hex << int{c.op} << " A " << int{c.a};
        EXPECT_EQ(cpu.PC, CODE + 2);
    }
}

// With BC = 0 the search covers all 65536 bytes and comes back to its start.
TEST_F(EdBlock, CpdrWithZeroCountSearchesAllMemory) {
    for (unsigned a = 0; a < 0x10000; ++a) mem_write(static_cast<uint16_t>(a), 0x00);
    cpu.AF = 0x5501;
    cpu.HL = 0x1234;
    cpu.BC = 0;
    run_whole_at(CODE, {0xED, 0xB9});  // ED B9 and the HALT after them are the only non-zero bytes
    EXPECT_EQ(cpu.BC, 0);
    EXPECT_EQ(cpu.HL, 0x1234);
    EXPECT_EQ(reg_F(), 0x03);  // 0x55 - 0x00: nothing but N, and C kept
}

}  // namespace
}  // namespace orvane::cputest
