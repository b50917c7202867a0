#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "cpu_fixture.h"

namespace orvane::cputest {
namespace {

// The pair field ss: BC, DE, HL, SP.
constexpr uint16_t Z80State::*pair_field[] = {&Z80State::BC, &Z80State::DE, &Z80State::HL, &Z80State::SP};

class EdGroup : public MachineTest {};

// ADC HL,ss and SBC HL,ss build F afresh from the 16-bit result.
TEST_F(EdGroup, SixteenBitArithmeticWithCarry) {
    struct Case {
        uint8_t op;
        uint16_t hl;
        uint16_t operand;  // ignored for ss = HL
        uint8_t f_before;
        uint16_t result;
        uint8_t f_after;
    } cases[] = {
        {0x62, 0x1234, 0, 0x01, 0xFFFF, 0x93},       // SBC HL,HL with carry
        {0x62, 0x1234, 0, 0x28, 0x0000, 0x42},       // SBC HL,HL without: bits 5, 3 cleared
        {0x42, 0x8000, 0x0001, 0x00, 0x7FFF, 0x16},  // SBC HL,BC: overflow and half borrow
        {0x52, 0x0000, 0x0001, 0x00, 0xFFFF, 0x93},  // SBC HL,DE: borrow
        {0x72, 0x5000, 0x4FFF, 0x01, 0x0000, 0x52},  // SBC HL,SP: carry-in makes zero
        {0x5A, 0x7FFF, 0x0000, 0x01, 0x8000, 0x94},  // ADC HL,DE: overflow from the carry
        {0x6A, 0x8000, 0, 0x00, 0x0000, 0x45},       // ADC HL,HL
        {0x6A, 0x4800, 0, 0x01, 0x9001, 0x94},       // ADC HL,HL doubles and adds C
        {0x4A, 0x1000, 0x1000, 0x28, 0x2000, 0x00},  // ADC HL,BC: bits 5, 3 cleared
        {0x7A, 0xFFFF, 0x0001, 0x00, 0x0000, 0x51},  // ADC HL,SP: carry out and zero
    };
    for (const auto& c : cases) {
        distinct_registers();
        cpu.HL = c.hl;
        unsigned ss = (c.op >> 4) & 3;
        if (ss != 2) cpu.*pair_field[ss] = c.operand;
        set_F(c.f_before);
        Z80State before = cpu;
        run_at(CODE, {0xED, c.op});
        EXPECT_EQ(cpu.HL, c.result) << std::hex << "op " << int{c.op} << " HL " << c.hl;
        EXPECT_EQ(reg_F(), c.f_after) << std::hex << "op " << int{c.op} << " HL " << c.hl;
        before.HL = c.result;
        before.AF = static_cast<uint16_t>((before.AF & 0xFF00) | c.f_after);
        before.PC = CODE + 2;
        EXPECT_TRUE(same_registers(cpu, before));
    }
}

TEST_F(EdGroup, DirectPairLoadsAndStoresWrapAtTheTopOfMemory) {
    for (unsigned ss = 0; ss < 4; ++ss) {
        distinct_registers();
        cpu.*pair_field[ss] = 0x5AA5;
        run_at(CODE, {0xED, static_cast<uint8_t>(0x43 | ss << 4), 0xFF, 0xFF});  // LD (0xFFFF),ss
        EXPECT_EQ(mem_read(0xFFFF), 0xA5) << "ss " << ss;
        EXPECT_EQ(mem_read(0x0000), 0x5A) << "ss " << ss;
        EXPECT_EQ(cpu.PC, CODE + 4);

        poke(0x9000, {0x34, 0x12});
        Z80State before = cpu;
        run_at(CODE, {0xED, static_cast<uint8_t>(0x4B | ss << 4), 0x00, 0x90});  // LD ss,(0x9000)
        EXPECT_EQ(cpu.*pair_field[ss], 0x1234) << "ss " << ss;
        before.PC = CODE + 4;
        before.*pair_field[ss] = 0x1234;
        EXPECT_TRUE(same_registers(cpu, before)) << "ss " << ss;
    }
}

TEST_F(EdGroup, NegSubtractsFromZero) {
    struct Case {
        uint8_t a;
        uint8_t f_before;
        uint8_t result;
        uint8_t f_after;
    } cases[] = {
        {0x80, 0x00, 0x80, 0x87}, {0x00, 0xFF, 0x00, 0x42}, {0x01, 0x00, 0xFF, 0x93},
        {0x10, 0x28, 0xF0, 0x83}, {0x7F, 0x00, 0x81, 0x93},
    };
    for (const auto& c : cases) {
        cpu.AF = static_cast<uint16_t>(c.a << 8 | c.f_before);
        run_at(CODE, {0xED, 0x44});
        EXPECT_EQ(reg_A(), c.result) << std::hex << int{c.a};
        EXPECT_EQ(reg_F(), c.f_after) << std::hex << int{c.a};
    }
}

TEST_F(EdGroup, LoadAFromIOrRReportsIff1InParity) {
    struct Case {
        uint8_t op;  // 0x57 LD A,I or 0x5F LD A,R
        uint8_t i;
        uint8_t a;
        uint8_t int_state;
        uint8_t f_before;
        uint8_t a_after;
        uint8_t f_after;
    } cases[] = {
        {0x57, 0x00, 0x99, IFF1, 0x01, 0x00, 0x45},         // zero, IFF1, carry kept
        {0x57, 0x00, 0x99, IFF2, 0x00, 0x00, 0x40},         // inside an NMI handler: IFF2 alone
        {0x57, 0x80, 0x00, 0x00, 0x3A, 0x80, 0x80},         // H, N, 5, 3 cleared
        {0x5F, 0x77, 0x33, IFF1 | IM2_BIT, 0x01, 0x33, 0x05},  // no R: A stays
        {0x5F, 0x00, 0x00, 0x00, 0xFE, 0x00, 0x40},
    };
    for (const auto& c : cases) {
        cpu.I = c.i;
        cpu.AF = static_cast<uint16_t>(c.a << 8 | c.f_before);
        cpu.int_state = c.int_state;
        run_at(CODE, {0xED, c.op});
        EXPECT_EQ(reg_A(), c.a_after) << std::hex << int{c.op} << " I " << int{c.i};
        EXPECT_EQ(reg_F(), c.f_after) << std::hex << int{c.op} << " I " << int{c.i};
        EXPECT_EQ(cpu.I, c.i);
    }
}

TEST_F(EdGroup, LoadIFromAAndRFromAChangeOnlyI) {
    distinct_registers();
    Z80State before = cpu;
    run_at(CODE, {0xED, 0x47});  // LD I,A
    before.I = hi(before.AF);
    before.PC = CODE + 2;
    EXPECT_TRUE(same_registers(cpu, before));
    run_at(CODE, {0xED, 0x4F});  // LD R,A
    EXPECT_TRUE(same_registers(cpu, before));
}

TEST_F(EdGroup, NibbleRotatesThroughHl) {
    struct Case {
        uint8_t op;
        uint8_t a;
        uint8_t m;
        uint8_t f_before;
        uint8_t a_after;
        uint8_t m_after;
        uint8_t f_after;
    } cases[] = {
        {0x67, 0x12, 0x34, 0x29, 0x14, 0x23, 0x05},  // RRD: parity even, C kept, 5 and 3 cleared
        {0x6F, 0x12, 0x34, 0x00, 0x13, 0x42, 0x00},  // RLD
        {0x67, 0x80, 0x00, 0x00, 0x80, 0x00, 0x80},
        {0x6F, 0x0F, 0x0F, 0xFF, 0x00, 0xFF, 0x45},
    };
    for (const auto& c : cases) {
        cpu.HL = 0xC400;
        mem_write(cpu.HL, c.m);
        cpu.AF = static_cast<uint16_t>(c.a << 8 | c.f_before);
        clear_dirty();
        run_at(CODE, {0xED, c.op});
        EXPECT_EQ(reg_A(), c.a_after) << std::hex << int{c.op};
        EXPECT_EQ(mem_read(0xC400), c.m_after) << std::hex << int{c.op};
        EXPECT_EQ(reg_F(), c.f_after) << std::hex << int{c.op};
        EXPECT_EQ(bus.written[(0xC000 + 8 * LINE_SIZE) / LINE_SIZE], 1);
    }
}

TEST_F(EdGroup, InterruptModesSetOnlyTheirBits) {
    struct Case {
        std::vector<uint8_t> ops;
        uint8_t start;
        uint8_t end;
    } cases[] = {
        {{0x56, 0x46}, 0x41, 0x41},  // IM 1 then IM 0: both bits clear, IFFs kept
        {{0x56}, 0x04, 0x02},        // IM 1 clears IM 2
        {{0x5E}, 0x02, 0x04},        // IM 2 clears IM 1
        {{0x5E, 0x46}, 0x01, 0x01},
        {{0x46, 0x56, 0x5E}, 0x40, 0x44},
    };
    for (const auto& c : cases) {
        cpu.int_state = c.start;
        for (uint8_t op : c.ops) run_at(CODE, {0xED, op});
        EXPECT_EQ(cpu.int_state, c.end) << "from " << std::hex << int{c.start};
    }
}

TEST_F(EdGroup, RetnRestoresIff1FromIff2AndRetiIsAPlainReturn) {
    struct Case {
        uint8_t op;
        uint8_t start;
        uint8_t end;
    } cases[] = {
        {0x45, 0x40, 0x41}, {0x45, 0x01, 0x00}, {0x45, 0x45, 0x45}, {0x45, 0x05, 0x04},
        {0x4D, 0x40, 0x40}, {0x4D, 0x01, 0x01}, {0x4D, 0x00, 0x00},
    };
    for (const auto& c : cases) {
        cpu.int_state = c.start;
        cpu.SP = 0xFFFF;
        poke(0xFFFF, {0x34});
        poke(0x0000, {0x12});
        run_at(CODE, {0xED, c.op});
        EXPECT_EQ(cpu.int_state, c.end) << std::hex << int{c.op} << " from " << int{c.start};
        EXPECT_EQ(cpu.PC, 0x1234);
        EXPECT_EQ(cpu.SP, 0x0001);
    }
}

// A second ED goes back to be the prefix of the next instruction.
TEST_F(EdGroup, RepeatedPrefixRunsTheNextInstruction) {
    cpu.AF = 0x0100;
    poke(CODE, {0xED, 0xED, 0x44});
    cpu.PC = CODE;
    step();
    EXPECT_EQ(cpu.PC, CODE + 1);
    EXPECT_EQ(reg_A(), 0x01);
    step();
    EXPECT_EQ(cpu.PC, CODE + 3);
    EXPECT_EQ(reg_A(), 0xFF);  // NEG
    EXPECT_EQ(reg_F(), 0x93);
}

// Every second byte without an operation (the NEG, RETN and IM copies, OUT
// (C),0, LD R,A and the trap included) consumes the two bytes and touches
// no register, flag, memory byte or port.
TEST_F(EdGroup, SecondBytesWithoutAnOperationDoNothing) {
    std::vector<unsigned> none;
    for (unsigned op = 0x00; op <= 0x3F; ++op) none.push_back(op);
    for (unsigned op : {0x4C, 0x4E, 0x4F, 0x54, 0x55, 0x5C, 0x5D, 0x64, 0x65, 0x66, 0x6C, 0x6D, 0x6E, 0x71,
                        0x74, 0x75, 0x76, 0x77, 0x7C, 0x7D, 0x7E, 0x7F, 0xFE, 0xFF})
        none.push_back(op);
    for (unsigned op = 0x80; op <= 0x9F; ++op) none.push_back(op);
    for (unsigned base : {0xA4, 0xAC, 0xB4})
        for (unsigned op = base; op < base + 4; ++op) none.push_back(op);
    for (unsigned op = 0xBC; op <= 0xFD; ++op)
        if (op != 0xED) none.push_back(op);

    for (unsigned op : none) {
        distinct_registers();
        poke(CODE, {0xED, static_cast<uint8_t>(op), 0x00, 0x00});
        clear_dirty();
        bus.ports.clear();
        cpu.PC = CODE;
        Z80State before = cpu;
        step();
        before.PC = CODE + 2;
        EXPECT_TRUE(same_registers(cpu, before)) << "ED " << std::hex << op;
        EXPECT_EQ(dirty_lines(), 0) << "ED " << std::hex << op;
        EXPECT_TRUE(bus.ports.empty()) << "ED " << std::hex << op;
    }
}

}  // namespace
}  // namespace orvane::cputest
