#include <gtest/gtest.h>

#include "cpu_fixture.h"

namespace orvane::cputest {
namespace {

class IndexedCb : public MachineTest {};

// Runs prefix CB d op, with the target byte given; checks PC ends four bytes
// past the prefix.
void run_indexed(uint8_t prefix, int8_t d, uint8_t op) {
    run_at(CODE, {prefix, 0xCB, static_cast<uint8_t>(d), op});
    EXPECT_EQ(cpu.PC, CODE + 4) << std::hex << int{prefix} << " CB op " << int{op};
}

TEST_F(IndexedCb, DisplacementIsSignedAndTheAddressWraps) {
    // IX - 128 below zero: 0x0005 - 128 = 0xFF85. RLC of 0x81 there.
    cpu.IX = 0x0005;
    mem_write(0xFF85, 0x81);
    set_F(0x28);
    run_indexed(0xDD, -128, 0x06);
    EXPECT_EQ(mem_read(0xFF85), 0x03);
    EXPECT_EQ(reg_F(), 0x05);

    // IY + 1 above 0xFFFF: SET 0 at 0x0000.
    cpu.IY = 0xFFFF;
    mem_write(0x0000, 0x40);
    run_indexed(0xFD, 1, 0xC6);
    EXPECT_EQ(mem_read(0x0000), 0x41);

    // RES 7 127 bytes above IX.
    cpu.IX = 0x4000;
    mem_write(0x407F, 0xFF);
    set_F(0xD7);
    run_indexed(0xDD, 0x7F, 0xBE);
    EXPECT_EQ(mem_read(0x407F), 0x7F);
    EXPECT_EQ(reg_F(), 0xD7);
}

TEST_F(IndexedCb, EachPrefixUsesItsOwnIndexRegister) {
    cpu.IX = 0x9000;
    cpu.IY = 0xA000;
    mem_write(0x9010, 0x00);
    mem_write(0xA010, 0x00);
    run_indexed(0xDD, 0x10, 0xFE);  // SET 7,(IX+16)
    run_indexed(0xFD, 0x10, 0xCE);  // SET 1,(IY+16)
    EXPECT_EQ(mem_read(0x9010), 0x80);
    EXPECT_EQ(mem_read(0xA010), 0x02);
    EXPECT_EQ(cpu.IX, 0x9000);
    EXPECT_EQ(cpu.IY, 0xA000);
}

TEST_F(IndexedCb, RotatesAndShiftsOnTheIndexedByte) {
    for (uint8_t prefix : {uint8_t{0xDD}, uint8_t{0xFD}}) {
        for (const auto& c : rotate_cases) {
            distinct_registers();
            uint16_t target = (prefix == 0xDD ? cpu.IX : cpu.IY) - 3;
            mem_write(target, c.value);
            set_F(c.f_before);
            Z80State before = cpu;
            run_indexed(prefix, -3, static_cast<uint8_t>(c.op << 3 | 6));
            EXPECT_EQ(mem_read(target), c.result) << "op " << c.op << " on " << int{c.value};
            EXPECT_EQ(reg_F(), c.f_after) << "op " << c.op << " on " << int{c.value};
            before.PC = cpu.PC;
            before.AF = static_cast<uint16_t>((before.AF & 0xFF00) | c.f_after);
            EXPECT_TRUE(same_registers(cpu, before)) << "only F and PC change";
        }
    }
}

// BIT ignores the register field: all eight forms test (IX+d), write nothing
// and change no register.
TEST_F(IndexedCb, BitWithAnyRegisterFieldTestsTheIndexedByte) {
    for (unsigned op = 0x40; op < 0x80; ++op) {
        unsigned b = (op >> 3) & 7;
        distinct_registers();
        for (auto [value, f_before, f_after] : {std::tuple<uint8_t, uint8_t, uint8_t>{0x00, 0x00, 0x50},
                                                {static_cast<uint8_t>(~(1u << b)), 0x00, 0x50},
                                                {static_cast<uint8_t>(1u << b), 0xFF, 0xBD}}) {
            mem_write(cpu.IY + 5, value);
            set_F(f_before);
            clear_dirty();
            Z80State before = cpu;
            run_indexed(0xFD, 5, static_cast<uint8_t>(op));
            EXPECT_EQ(reg_F(), f_after) << std::hex << "op " << op << " on " << int{value};
            EXPECT_EQ(mem_read(cpu.IY + 5), value);
            EXPECT_EQ(dirty_lines(), 1) << "only the line of the code, placed by run_at";
            before.PC = cpu.PC;
            before.AF = static_cast<uint16_t>((before.AF & 0xFF00) | f_after);
            EXPECT_TRUE(same_registers(cpu, before)) << std::hex << "op " << op;
        }
    }
}

// RES and SET on the byte write it back even when the value stays.
TEST_F(IndexedCb, ResAndSetWriteTheByteBackEvenUnchanged) {
    for (uint8_t op : {uint8_t{0x86}, uint8_t{0xC6}}) {
        mem_write(0xC200, op == 0x86 ? 0x00 : 0x01);
        poke(CODE, {0xDD, 0xCB, 0x7F, op});
        cpu.IX = 0xC181;  // + 0x7F = 0xC200, line 4 of page 3
        clear_dirty();
        cpu.PC = CODE;
        step();
        EXPECT_EQ(mem_read(0xC200), op == 0x86 ? 0x00 : 0x01);
        EXPECT_EQ(bus.written[(0xC000 + 4 * LINE_SIZE) / LINE_SIZE], 1) << std::hex << int{op};
    }
}

// The 168 forms that would copy the result into a register do nothing at
// all: no register, flag or memory change, and PC four bytes on.
TEST_F(IndexedCb, FormsWithARegisterCopyDoNothing) {
    for (uint8_t prefix : {uint8_t{0xDD}, uint8_t{0xFD}}) {
        for (unsigned op = 0; op < 256; ++op) {
            if ((op & 0xC0) == 0x40 || (op & 7) == 6) continue;
            distinct_registers();
            uint16_t target = (prefix == 0xDD ? cpu.IX : cpu.IY) + 2;
            mem_write(target, 0x81);
            poke(CODE, {prefix, 0xCB, 2, static_cast<uint8_t>(op)});
            clear_dirty();
            cpu.PC = CODE;
            Z80State before = cpu;
            step();
            before.PC = CODE + 4;
            EXPECT_TRUE(same_registers(cpu, before)) << std::hex << int{prefix} << " CB op " << op;
            EXPECT_EQ(mem_read(target), 0x81) << std::hex << int{prefix} << " CB op " << op;
            EXPECT_EQ(dirty_lines(), 0) << std::hex << int{prefix} << " CB op " << op;
        }
    }
}

}  // namespace
}  // namespace orvane::cputest
