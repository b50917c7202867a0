// Arithmetic, logic and flag instructions, run through z80_step on real
// memory.
#include "cpu_fixture.h"

namespace orvane::cputest {
namespace {

using AluTest = CpuTest;

// One row per instruction: the accumulator, B and F are loaded from it, one opcode runs, and the
// whole of A and F is compared. Flag values are sums of S 80, Z 40, bit 5 20, H 10, bit 3 08, P/V
// 04, N 02 and C 01, so 0x94 means S, H and P/V.
struct AluCase {
    const char* what;
    uint8_t opcode;  // the B form, or the A form where the case says so
    // For the opcodes that name A as their operand (0xAF, 0x97, 0xBF), b plays no part in the
    // result.
    uint8_t a, b, f;
    uint8_t want_a, want_f;
};

// F is compared in full, so a flag wrongly left over fails as surely as one wrongly set. Bits 5
// and 3 must come out clear even when the result has them: 00-01 gives FF with F 0x93, which is S,
// H, N and C alone.
TEST_F(AluTest, EightBitRulesAtTheirEdges) {
    const AluCase cases[] = {
        {"ADD 7F+01 overflows into S", 0x80, 0x7F, 0x01, 0x00, 0x80, 0x94},
        {"ADD clears bits 5 and 3", 0x80, 0x01, 0x01, 0x28, 0x02, 0x00},
        {"ADC FF+00+carry wraps to zero", 0x88, 0xFF, 0x00, 0x01, 0x00, 0x51},
        {"ADC without carry adds no carry", 0x88, 0x0F, 0x01, 0x00, 0x10, 0x10},
        {"SUB 80-01 overflows", 0x90, 0x80, 0x01, 0x00, 0x7F, 0x16},
        {"SUB 00-01 borrows", 0x90, 0x00, 0x01, 0x00, 0xFF, 0x93},
        {"SBC 00-00-borrow", 0x98, 0x00, 0x00, 0x01, 0xFF, 0x93},
        {"SBC ignores a clear borrow", 0x98, 0x05, 0x05, 0x28, 0x00, 0x42},
        {"AND with a zero result", 0xA0, 0xF0, 0x0F, 0x00, 0x00, 0x54},
        {"AND sets H and parity", 0xA0, 0xFF, 0x81, 0x28, 0x81, 0x94},
        {"XOR odd parity", 0xA8, 0xFF, 0x01, 0xFF, 0xFE, 0x80},
        {"OR zero clears bits 5 and 3", 0xB0, 0x00, 0x00, 0x28, 0x00, 0x44},
        {"CP equal keeps A", 0xB8, 0x10, 0x10, 0x00, 0x10, 0x42},
        {"CP below borrows and keeps A", 0xB8, 0x00, 0x01, 0x00, 0x00, 0x93},
        {"XOR A", 0xAF, 0x5A, 0x00, 0xFF, 0x00, 0x44},
        {"SUB A", 0x97, 0x5A, 0x00, 0xFF, 0x00, 0x42},
        {"CP A", 0xBF, 0x33, 0x00, 0xFF, 0x33, 0x42},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        cpu.AF = static_cast<uint16_t>(c.a << 8 | c.f);
        set_hi(cpu.BC, c.b);
        step_at(0x8000, {c.opcode});
        EXPECT_EQ(reg_A(), c.want_a);
        EXPECT_EQ(reg_F(), c.want_f);
        EXPECT_EQ(cpu.PC, 0x8001);
    }
}

// Each r field must name its own register, and the immediate form must run
// the same operation as the register form.
TEST_F(AluTest, OperandFieldsAndImmediateForms) {
    // Indexed by the opcode's r field: B, C, D, E, H, L, (HL), A. The values all differ, so a
    // field decoded as the wrong register gives a wrong sum. H and L must also form the address
    // 0x9020 where the (HL) byte lies.
    const uint8_t values[8] = {0x01, 0x02, 0x04, 0x08, 0x90, 0x20, 0x40, 0x03};
    for (unsigned r = 0; r < 8; ++r) {
        SCOPED_TRACE(r);
        cpu.BC = 0x0102;
        cpu.DE = 0x0408;
        cpu.HL = 0x9020;
        poke(0x9020, {0x40});
        // With A at 0 the sum is the operand itself. ADD A,A would then give 0 and prove little,
        // so r = 7 starts from 3 and expects 6.
        cpu.AF = r == 7 ? 0x0300 : 0x0000;
        step_at(0x8000, {static_cast<uint8_t>(0x80 | r)});
        EXPECT_EQ(reg_A(), r == 7 ? 0x06 : values[r]);
    }
    // The field in bits 3-5 picks the operation: alu = 2 makes 0x90 (SUB B) and 0xD6 (SUB n).
    // Carry starts set so that ADC and SBC can't pass as ADD and SUB: 3C+5A is 96, but 97 with the
    // carry.
    for (unsigned alu = 0; alu < 8; ++alu) {
        SCOPED_TRACE(alu);
        cpu.AF = 0x3C01;
        set_hi(cpu.BC, 0x5A);
        step_at(0x8000, {static_cast<uint8_t>(0x80 | alu << 3)});
        uint16_t by_register = cpu.AF;
        // The first run changed A and F, so both are put back; the two forms must start alike for
        // their results to be comparable.
        cpu.AF = 0x3C01;
        step_at(0x8000, {static_cast<uint8_t>(0xC6 | alu << 3), 0x5A});
        EXPECT_EQ(cpu.AF, by_register);
        EXPECT_EQ(cpu.PC, 0x8002);
    }
}

// Carry must pass through untouched, even on a wrap: DEC 00 gives FF with F 0x92, C still clear.
// The other flags are built afresh, as INC 0E shows by turning F from 0xFE into 0x00.
TEST_F(AluTest, IncAndDecKeepCarryAndClearBits5And3) {
    struct Case {
        const char* what;
        uint8_t opcode, v, f, want, want_f;
    } cases[] = {
        {"INC 7F", 0x04, 0x7F, 0x01, 0x80, 0x95},
        {"INC FF", 0x04, 0xFF, 0x28, 0x00, 0x50},
        {"INC 0E", 0x04, 0x0E, 0xFE, 0x0F, 0x00},
        {"DEC 80", 0x05, 0x80, 0x01, 0x7F, 0x17},
        {"DEC 00", 0x05, 0x00, 0x00, 0xFF, 0x92},
        {"DEC 01", 0x05, 0x01, 0x29, 0x00, 0x43},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        set_hi(cpu.BC, c.v);
        set_F(c.f);
        step_at(0x8000, {c.opcode});
        EXPECT_EQ(hi(cpu.BC), c.want);
        EXPECT_EQ(reg_F(), c.want_f);
    }
}

// INC r and DEC r change their register and nothing else; (HL) is read and
// written back.
TEST_F(AluTest, IncDecTouchOnlyTheirOperand) {
    for (unsigned r = 0; r < 8; ++r) {
        for (int dec = 0; dec < 2; ++dec) {
            SCOPED_TRACE(testing::Message() << "r=" << r << (dec ? " DEC" : " INC"));
            // Seeded again before each opcode, because the step before has altered one of the
            // operands.
            distinct_operands(0x00);
            step_at(0x8000, {static_cast<uint8_t>(0x04 | r << 3 | dec)});
            const auto got = operand_bytes();
            for (unsigned i = 0; i < 8; ++i) {
                const uint8_t v = operand_values[i];
                EXPECT_EQ(got[i], i == r ? static_cast<uint8_t>(v + (dec ? -1 : 1)) : v) << i;
            }
        }
    }
}

// Only H, N and C may change, H being the carry out of bit 11. 8000+8000 wraps to 0000 yet expects
// F 0x01: Z stays clear because the result doesn't touch it.
TEST_F(AluTest, Add16KeepsSZPAndBits5And3) {
    struct Case {
        const char* what;
        uint8_t opcode;
        uint16_t hl, operand;
        uint8_t f;
        uint16_t want;
        uint8_t want_f;
    } cases[] = {
        {"half carry out of bit 11", 0x09, 0x0FFF, 0x0001, 0x28, 0x1000, 0x38},
        {"wrap keeps S Z P/V", 0x09, 0xFFFF, 0x0001, 0xC4, 0x0000, 0xD5},
        {"carry clears N", 0x19, 0x8000, 0x8000, 0x02, 0x0000, 0x01},
        {"ADD HL,HL", 0x29, 0x8800, 0x8800, 0x00, 0x1000, 0x11},
        {"ADD HL,SP", 0x39, 0x1234, 0x1111, 0xFF, 0x2345, 0xEC},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        cpu.HL = c.hl;
        // Loading all three pairs lets one loop serve opcodes 0x09, 0x19 and 0x39. ADD HL,HL reads
        // none of them; its row just repeats HL as the operand.
        cpu.BC = cpu.DE = cpu.SP = c.operand;
        set_F(c.f);
        step_at(0x8000, {c.opcode});
        EXPECT_EQ(cpu.HL, c.want);
        EXPECT_EQ(reg_F(), c.want_f);
    }
}

// The DAA rows start from the binary result and flags of an earlier sum. 15+27 leaves 3C, whose
// low digit is above 9, so 06 is added to give 42. With N set the correction is subtracted: 2D
// with H set becomes 27. CCF moves the old carry into H, hence 0x01 becoming 0x10.
TEST_F(AluTest, AccumulatorAndFlagOperations) {
    struct Case {
        const char* what;
        uint8_t opcode, a, f, want_a, want_f;
    } cases[] = {
        {"RLCA 81", 0x07, 0x81, 0x00, 0x03, 0x01},
        {"RLCA keeps S Z P/V 5 3, clears H N", 0x07, 0x80, 0xFE, 0x01, 0xED},
        {"RRCA 01", 0x0F, 0x01, 0x13, 0x80, 0x01},
        {"RRCA 02", 0x0F, 0x02, 0x29, 0x01, 0x28},
        {"RLA 80 without carry", 0x17, 0x80, 0x00, 0x00, 0x01},
        {"RLA takes the carry in", 0x17, 0x01, 0x01, 0x03, 0x00},
        {"RRA takes the carry in", 0x1F, 0x01, 0x01, 0x80, 0x01},
        {"RRA keeps bits 5 and 3", 0x1F, 0x02, 0x28, 0x01, 0x28},
        {"DAA after 15+27", 0x27, 0x3C, 0x00, 0x42, 0x04},
        {"DAA after 42-15", 0x27, 0x2D, 0x12, 0x27, 0x06},
        {"DAA 9A carries", 0x27, 0x9A, 0x00, 0x00, 0x45},
        {"DAA 0A clears H", 0x27, 0x0A, 0x00, 0x10, 0x00},
        {"DAA after 09+09 (H set)", 0x27, 0x12, 0x10, 0x18, 0x04},
        {"DAA after 10-01", 0x27, 0x0F, 0x12, 0x09, 0x06},
        {"DAA after a carry out", 0x27, 0x20, 0x01, 0x80, 0x81},
        {"DAA after subtraction with borrow", 0x27, 0xF5, 0x03, 0x95, 0x87},
        {"DAA builds F afresh", 0x27, 0x00, 0x28, 0x00, 0x44},
        {"CPL", 0x2F, 0x5A, 0x00, 0xA5, 0x12},
        {"CPL keeps the rest", 0x2F, 0xFF, 0xC1, 0x00, 0xD3},
        {"SCF clears H N", 0x37, 0x00, 0x12, 0x00, 0x01},
        {"SCF keeps S Z 5 3 P/V", 0x37, 0x00, 0xFE, 0x00, 0xED},
        {"CCF with C set", 0x3F, 0x00, 0x01, 0x00, 0x10},
        {"CCF with C clear", 0x3F, 0x00, 0x00, 0x00, 0x01},
        {"CCF keeps bits 5 and 3, clears N", 0x3F, 0x00, 0x2B, 0x00, 0x38},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        cpu.AF = static_cast<uint16_t>(c.a << 8 | c.f);
        step_at(0x8000, {c.opcode});
        EXPECT_EQ(reg_A(), c.want_a);
        EXPECT_EQ(reg_F(), c.want_f);
    }
}

// Bits 5 and 3 can only come from data: after POP AF of FF they survive the
// partial flag updates and vanish with the first rule that builds F afresh.
TEST_F(AluTest, Bits5And3LoadedByPopAf) {
    struct Case {
        const char* what;
        uint8_t opcode;
        uint8_t want_f;
    } cases[] = {
        {"ADD A,B builds F afresh", 0x80, 0x40},
        {"SCF keeps them", 0x37, 0xED},
        {"ADD HL,BC keeps them", 0x09, 0xEC},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // POP moves SP on by two, so each row has to set it again. BC and HL are zero so that ADD
        // HL,BC produces no carry: F goes from 0xFF to 0xEC by losing H, N and C.
        cpu.SP = 0xC000;
        cpu.BC = cpu.HL = 0;
        // The low byte comes off the stack first, so F gets FF and A gets 00. That zero A plus the
        // zero B is why ADD A,B expects Z alone, 0x40.
        poke(0xC000, {0xFF, 0x00});
        step_at(0x8000, {0xF1});
        // An assertion rather than an expectation: the flags checked below mean nothing unless F
        // really holds FF.
        ASSERT_EQ(cpu.AF, 0x00FF);
        ASSERT_EQ(cpu.SP, 0xC002);
        step_at(0x8001, {c.opcode});
        EXPECT_EQ(reg_F(), c.want_f);
    }
}

}  // namespace
}  // namespace orvane::cputest
