// Loads, exchanges, the stack, jumps, calls and returns, and the 16-bit
// wrap-around of PC, SP and addresses.
#include "cpu_fixture.h"

namespace orvane::cputest {
namespace {

using FlowTest = CpuTest;

// The blocks run in order on shared registers and memory, and some use what an earlier one left,
// so moving or removing a block can change the expected values further down.
TEST_F(FlowTest, AddressesWrapAt64K) {
    // An operand word that straddles the top of memory.
    poke(0xFFFE, {0x01, 0x34});
    poke(0x0000, {0x12});
    // The opcode sits at FFFE, the low operand byte at FFFF and the high one at 0000. PC then ends
    // at FFFE + 3, which is 0001 in 16 bits.
    cpu.PC = 0xFFFE;
    z80_step();
    EXPECT_EQ(cpu.BC, 0x1234);
    EXPECT_EQ(cpu.PC, 0x0001);

    // A push from SP = 0 goes to the top of memory.
    cpu.SP = 0x0000;
    // PUSH BC stores the 0x1234 that the straddling load above put in BC.
    step_at(0x8000, {0xC5});
    EXPECT_EQ(peek(0xFFFF), 0x12);
    EXPECT_EQ(peek(0xFFFE), 0x34);
    EXPECT_EQ(cpu.SP, 0xFFFE);

    // A pop from SP = FFFF takes its high byte from 0.
    cpu.SP = 0xFFFF;
    poke(0xFFFF, {0xCD});
    poke(0x0000, {0xAB});
    step_at(0x8000, {0xD1});
    EXPECT_EQ(cpu.DE, 0xABCD);
    EXPECT_EQ(cpu.SP, 0x0001);

    // LD (nn),HL and LD HL,(nn) at nn = FFFF.
    cpu.HL = 0x5678;
    step_at(0x8000, {0x22, 0xFF, 0xFF});
    EXPECT_EQ(peek(0xFFFF), 0x78);
    EXPECT_EQ(peek(0x0000), 0x56);
    // Clearing HL first means the 0x5678 checked below can only have come from memory.
    cpu.HL = 0;
    step_at(0x8000, {0x2A, 0xFF, 0xFF});
    EXPECT_EQ(cpu.HL, 0x5678);

    // EX (SP),HL with SP = FFFF.
    cpu.SP = 0xFFFF;
    cpu.HL = 0x1122;
    // The word swapped in is the 0x5678 that LD (nn),HL stored at FFFF and 0000 above.
    step_at(0x8000, {0xE3});
    EXPECT_EQ(cpu.HL, 0x5678);
    EXPECT_EQ(peek(0xFFFF), 0x22);
    EXPECT_EQ(peek(0x0000), 0x11);
    EXPECT_EQ(cpu.SP, 0xFFFF);

    // A relative jump backwards from the bottom of memory.
    step_at(0x0000, {0x18, 0x80});
    EXPECT_EQ(cpu.PC, 0xFF82);
}

// Every condition code, held and not held, with all other flags set the
// other way, for JP, CALL, RET and (the first four) JR. Not taken, the
// instruction steps over its operand and touches no stack.
TEST_F(FlowTest, ConditionalJumpsCallsAndReturns) {
    // Indexed by cc >> 1, since codes come in pairs on one flag: the even code wants it clear, the
    // odd one wants it set.
    const uint8_t flag_of[4] = {0x40, 0x01, 0x04, 0x80};  // Z, C, P/V, S
    for (unsigned cc = 0; cc < 8; ++cc) {
        for (int holds = 0; holds < 2; ++holds) {
            SCOPED_TRACE(testing::Message() << "cc=" << cc << " holds=" << holds);
            uint8_t mask = flag_of[cc >> 1];
            bool flag_set = (cc & 1) ? holds : !holds;
            // For Z, F is 0x40 when set and 0xBF when clear, so an instruction that tests the
            // wrong flag takes the wrong path.
            uint8_t f = flag_set ? mask : static_cast<uint8_t>(0xFF ^ mask);

            cpu.SP = 0xC000;
            // Marker bytes where CALL would push, so a call that is not taken can be seen to leave
            // them alone.
            poke(0xBFFE, {0xAA, 0xAA});
            set_F(f);
            step_at(0x8000, {static_cast<uint8_t>(0xC2 | cc << 3), 0x34, 0x12});
            EXPECT_EQ(cpu.PC, holds ? 0x1234 : 0x8003) << "JP";

            step_at(0x8000, {static_cast<uint8_t>(0xC4 | cc << 3), 0x34, 0x12});
            EXPECT_EQ(cpu.PC, holds ? 0x1234 : 0x8003) << "CALL";
            EXPECT_EQ(cpu.SP, holds ? 0xBFFE : 0xC000) << "CALL";
            EXPECT_EQ(peek(0xBFFF), holds ? 0x80 : 0xAA) << "CALL";
            EXPECT_EQ(peek(0xBFFE), holds ? 0x03 : 0xAA) << "CALL";

            // A taken CALL has left SP at 0xBFFE, so it is put back before RET.
            cpu.SP = 0xC000;
            poke(0xC000, {0x78, 0x56});
            step_at(0x8000, {static_cast<uint8_t>(0xC0 | cc << 3)});
            EXPECT_EQ(cpu.PC, holds ? 0x5678 : 0x8001) << "RET";
            EXPECT_EQ(cpu.SP, holds ? 0xC002 : 0xC000) << "RET";

            // JR has only two condition bits: with cc = 4 the expression 0x20 | cc << 3 would give
            // 0x20 again, which is JR NZ.
            if (cc < 4) {
                step_at(0x8000, {static_cast<uint8_t>(0x20 | cc << 3), 0x10});
                EXPECT_EQ(cpu.PC, holds ? 0x8012 : 0x8002) << "JR";
            }
            // F is set once per round, so this check covers all the instructions above, and each
            // of them relies on the ones before it keeping F.
            EXPECT_EQ(reg_F(), f);
        }
    }
}

TEST_F(FlowTest, RelativeJumpsAndDjnz) {
    // A displacement of -2 leads back to the JR itself: 0x8002 - 2 = 0x8000.
    step_at(0x8000, {0x18, 0xFE});
    EXPECT_EQ(cpu.PC, 0x8000);

    set_hi(cpu.BC, 1);
    step_at(0x8000, {0x10, 0xF0});
    EXPECT_EQ(hi(cpu.BC), 0);
    EXPECT_EQ(cpu.PC, 0x8002);

    // B is decremented before the test, so 0 wraps to 0xFF, counts as not zero and the jump is
    // taken: 0x8002 - 16 = 0x7FF2.
    set_hi(cpu.BC, 0);
    set_F(0x00);
    step_at(0x8000, {0x10, 0xF0});
    EXPECT_EQ(hi(cpu.BC), 0xFF);
    EXPECT_EQ(cpu.PC, 0x7FF2);
    EXPECT_EQ(reg_F(), 0x00);
}

// SP is not set before the CALL; the checks rely on the fixture starting it at 0xC000.
TEST_F(FlowTest, CallRstAndRetUseTheNextAddress) {
    step_at(0x8000, {0xCD, 0x00, 0x90});
    EXPECT_EQ(cpu.PC, 0x9000);
    EXPECT_EQ(cpu.SP, 0xBFFE);
    step_at(0x9000, {0xC9});
    EXPECT_EQ(cpu.PC, 0x8003);
    EXPECT_EQ(cpu.SP, 0xC000);

    for (unsigned t = 0; t < 8; ++t) {
        SCOPED_TRACE(t);
        cpu.SP = 0xC000;
        step_at(0x8000, {static_cast<uint8_t>(0xC7 | t << 3)});
        // The target is the opcode's middle field times 8: t = 7 gives opcode 0xFF and address
        // 0x0038.
        EXPECT_EQ(cpu.PC, t * 8);
        EXPECT_EQ(peek(0xBFFF), 0x80);
        EXPECT_EQ(peek(0xBFFE), 0x01);
    }

    cpu.HL = 0x4321;
    // JP (HL) jumps to the value of HL itself, not to a word read from memory there.
    step_at(0x8000, {0xE9});
    EXPECT_EQ(cpu.PC, 0x4321);
}

// A goes above F on the stack; each qq field names its own pair.
TEST_F(FlowTest, PushAndPopPairs) {
    cpu.AF = 0x1234;
    step_at(0x8000, {0xF5});
    EXPECT_EQ(peek(0xBFFF), 0x12);
    EXPECT_EQ(peek(0xBFFE), 0x34);

    for (unsigned qq = 0; qq < 4; ++qq) {
        SCOPED_TRACE(qq);
        cpu.SP = 0xC000;
        poke(0xC000, {0x0F, 0xF0});
        // With every pair at zero, a pop into the wrong one shows up in the loop below.
        cpu.AF = cpu.BC = cpu.DE = cpu.HL = 0;
        step_at(0x8000, {static_cast<uint8_t>(0xC1 | qq << 4)});
        // Field value 3 means AF for PUSH and POP, but SP for the 16-bit loads and counts in
        // LoadImmediateAndIndirect.
        uint16_t* pairs[4] = {&cpu.BC, &cpu.DE, &cpu.HL, &cpu.AF};
        for (unsigned i = 0; i < 4; ++i) EXPECT_EQ(*pairs[i], i == qq ? 0xF00F : 0) << i;
        EXPECT_EQ(cpu.SP, 0xC002);

        *pairs[qq] = 0xBEEF;
        // The push starts from the 0xC002 the pop left, so it overwrites the popped bytes and
        // brings SP back to 0xC000.
        step_at(0x8000, {static_cast<uint8_t>(0xC5 | qq << 4)});
        EXPECT_EQ(peek(0xC001), 0xBE);
        EXPECT_EQ(peek(0xC000), 0xEF);
        EXPECT_EQ(cpu.SP, 0xC000);
    }
}

// LD r,r' for all 63 pairs: the destination gets the source, nothing else
// changes; (HL) on either side is memory.
TEST_F(FlowTest, LoadRegisterToRegister) {
    for (unsigned d = 0; d < 8; ++d) {
        for (unsigned s = 0; s < 8; ++s) {
            // 0x40 | 6 << 3 | 6 is 0x76, which is HALT and not a load.
            if (d == 6 && s == 6) continue;
            SCOPED_TRACE(testing::Message() << "LD " << d << "," << s);
            // Set up anew for each opcode, because the load before it has made two operands equal.
            distinct_operands(0xFF);
            step_at(0x8000, {static_cast<uint8_t>(0x40 | d << 3 | s)});
            const auto got = operand_bytes();
            for (unsigned i = 0; i < 8; ++i) EXPECT_EQ(got[i], i == d ? operand_values[s] : operand_values[i]) << i;
            EXPECT_EQ(reg_F(), 0xFF);
            EXPECT_EQ(cpu.PC, 0x8001);
        }
    }
}

TEST_F(FlowTest, LoadImmediateAndIndirect) {
    for (unsigned r = 0; r < 8; ++r) {
        SCOPED_TRACE(r);
        distinct_operands(0x00);
        step_at(0x8000, {static_cast<uint8_t>(0x06 | r << 3), 0x5A});
        const auto got = operand_bytes();
        for (unsigned i = 0; i < 8; ++i) EXPECT_EQ(got[i], i == r ? 0x5A : operand_values[i]) << i;
        EXPECT_EQ(cpu.PC, 0x8002);
    }

    cpu.AF = 0x4400;
    cpu.BC = 0x9001;
    cpu.DE = 0x9002;
    step_at(0x8000, {0x02});
    step_at(0x8000, {0x12});
    step_at(0x8000, {0x32, 0x03, 0x90});
    EXPECT_EQ(peek(0x9001), 0x44);
    EXPECT_EQ(peek(0x9002), 0x44);
    EXPECT_EQ(peek(0x9003), 0x44);
    // Three different bytes, so each load of A also proves which address it read.
    poke(0x9001, {0x11, 0x22, 0x33});
    step_at(0x8000, {0x0A});
    EXPECT_EQ(reg_A(), 0x11);
    step_at(0x8000, {0x1A});
    EXPECT_EQ(reg_A(), 0x22);
    step_at(0x8000, {0x3A, 0x03, 0x90});
    EXPECT_EQ(reg_A(), 0x33);

    for (unsigned rp = 0; rp < 4; ++rp) {
        SCOPED_TRACE(rp);
        uint16_t* pairs[4] = {&cpu.BC, &cpu.DE, &cpu.HL, &cpu.SP};
        step_at(0x8000, {static_cast<uint8_t>(0x01 | rp << 4), 0xFF, 0xFF});
        EXPECT_EQ(*pairs[rp], 0xFFFF);
        // INC and DEC of a pair leave F alone even when the pair wraps, here from 0xFFFF to 0 and
        // back.
        set_F(0xFF);
        step_at(0x8000, {static_cast<uint8_t>(0x03 | rp << 4)});
        EXPECT_EQ(*pairs[rp], 0x0000);
        step_at(0x8000, {static_cast<uint8_t>(0x0B | rp << 4)});
        EXPECT_EQ(*pairs[rp], 0xFFFF);
        EXPECT_EQ(reg_F(), 0xFF);
    }
    cpu.HL = 0x1234;
    step_at(0x8000, {0xF9});
    EXPECT_EQ(cpu.SP, 0x1234);
}

TEST_F(FlowTest, Exchanges) {
    cpu.AF = 0x1234;
    cpu.AF_alt = 0x5678;
    step_at(0x8000, {0x08});
    EXPECT_EQ(cpu.AF, 0x5678);
    EXPECT_EQ(cpu.AF_alt, 0x1234);
    step_at(0x8000, {0x08});
    EXPECT_EQ(cpu.AF, 0x1234);
    EXPECT_EQ(cpu.AF_alt, 0x5678);

    cpu.BC = 0x0102, cpu.DE = 0x0304, cpu.HL = 0x0506;
    cpu.BC_alt = 0x1112, cpu.DE_alt = 0x1314, cpu.HL_alt = 0x1516;
    step_at(0x8000, {0xD9});
    EXPECT_EQ(cpu.BC, 0x1112);
    EXPECT_EQ(cpu.DE, 0x1314);
    EXPECT_EQ(cpu.HL, 0x1516);
    EXPECT_EQ(cpu.BC_alt, 0x0102);
    EXPECT_EQ(cpu.DE_alt, 0x0304);
    EXPECT_EQ(cpu.HL_alt, 0x0506);
    EXPECT_EQ(cpu.AF, 0x1234);

    // EX DE,HL works on the values EXX has just brought in, and the alternate set is not involved.
    step_at(0x8000, {0xEB});
    EXPECT_EQ(cpu.DE, 0x1516);
    EXPECT_EQ(cpu.HL, 0x1314);
}

TEST_F(FlowTest, InterruptEnableTouchesIff1Only) {
    // The first start has IFF2 set, so a DI that cleared it would show; the second has it clear,
    // so an EI that set it, as on a real Z80, would show.
    for (uint8_t others : {uint8_t(IFF2 | IM2_BIT), uint8_t(IM1_BIT)}) {
        SCOPED_TRACE(int(others));
        cpu.int_state = others;
        step_at(0x8000, {0xFB});
        EXPECT_EQ(cpu.int_state, others | IFF1);
        step_at(0x8000, {0xF3});
        EXPECT_EQ(cpu.int_state, others);
    }
}

}  // namespace
}  // namespace orvane::cputest
