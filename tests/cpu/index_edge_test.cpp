// The index register instructions at their edges: displacement wrap, the
// halves, flags, the exchanges and jumps, and the second bytes with a
// meaning of their own (CB, DD, FD, ED, 76).
#include "cpu_fixture.h"

namespace orvane::cputest {
namespace {

using IndexTest = CpuTest;

TEST_F(IndexTest, LoadAndStoreTheWholeRegister) {
    step_at(0x8000, {0xDD, 0x21, 0x34, 0x12});
    EXPECT_EQ(cpu.IX, 0x1234);
    EXPECT_EQ(cpu.PC, 0x8004);
    step_at(0x8000, {0xDD, 0x22, 0x00, 0x90});
    EXPECT_EQ(peek(0x9000), 0x34);
    EXPECT_EQ(peek(0x9001), 0x12);
    step_at(0x8000, {0xFD, 0x2A, 0x00, 0x90});
    EXPECT_EQ(cpu.IY, 0x1234);
    EXPECT_EQ(cpu.HL, 0x0000);
}

TEST_F(IndexTest, DisplacementIsSignedAndWraps) {
    cpu.IX = 0x0005;
    poke(0xFF85, {0x77});
    step_at(0x8000, {0xDD, 0x7E, 0x80});
    EXPECT_EQ(reg_A(), 0x77);
    EXPECT_EQ(cpu.PC, 0x8003);

    cpu.IY = 0xFFFF;
    step_at(0x8000, {0xFD, 0x36, 0x01, 0x42});
    EXPECT_EQ(peek(0x0000), 0x42);
    EXPECT_EQ(cpu.PC, 0x8004);

    cpu.IX = 0x9000;
    poke(0x907F, {0x7F});
    set_F(0x01);
    step_at(0x8000, {0xDD, 0x34, 0x7F});
    EXPECT_EQ(peek(0x907F), 0x80);
    EXPECT_EQ(reg_F(), 0x95);
}

TEST_F(IndexTest, MemoryFormsUsePlainHAndL) {
    cpu.IX = 0x9000;
    cpu.HL = 0x1122;
    poke(0x9005, {0xAB});
    step_at(0x8000, {0xDD, 0x66, 0x05});
    EXPECT_EQ(cpu.HL, 0xAB22);
    EXPECT_EQ(cpu.IX, 0x9000);

    cpu.HL = 0x3344;
    step_at(0x8000, {0xDD, 0x74, 0x05});
    EXPECT_EQ(peek(0x9005), 0x33);
    EXPECT_EQ(cpu.IX, 0x9000);
    step_at(0x8000, {0xDD, 0x75, 0x06});
    EXPECT_EQ(peek(0x9006), 0x44);
}

TEST_F(IndexTest, HalvesAreRegistersOfTheirOwn) {
    cpu.IX = 0x1234;
    step_at(0x8000, {0xDD, 0x26, 0x99});
    EXPECT_EQ(cpu.IX, 0x9934);
    EXPECT_EQ(cpu.PC, 0x8003);

    cpu.IX = 0x12FF;
    set_F(0x01);
    step_at(0x8000, {0xDD, 0x2C});
    EXPECT_EQ(cpu.IX, 0x1200);
    EXPECT_EQ(reg_F(), 0x51);  // Z and H, carry kept

    cpu.IY = 0xAB12;
    step_at(0x8000, {0xFD, 0x65});  // LD IYH,IYL
    EXPECT_EQ(cpu.IY, 0x1212);
    cpu.IY = 0xAB12;
    step_at(0x8000, {0xFD, 0x6C});  // LD IYL,IYH
    EXPECT_EQ(cpu.IY, 0xABAB);
}

TEST_F(IndexTest, Add16KeepsBits5And3UntilAnAluRule) {
    cpu.IX = 0x8800;
    set_F(0x28);
    step_at(0x8000, {0xDD, 0x29});
    EXPECT_EQ(cpu.IX, 0x1000);
    EXPECT_EQ(reg_F(), 0x39);  // H, C, bits 5 and 3 still set

    set_A(0x01);
    step_at(0x8000, {0xDD, 0x84});  // ADD A,IXH
    EXPECT_EQ(reg_A(), 0x11);
    EXPECT_EQ(reg_F(), 0x00);
}

TEST_F(IndexTest, ExchangesKeepHlAndJumpsUseTheRegister) {
    cpu.IX = 0x7777;
    cpu.DE = 0x1111;
    cpu.HL = 0x2222;
    step_at(0x8000, {0xDD, 0xEB});
    EXPECT_EQ(cpu.DE, 0x2222);
    EXPECT_EQ(cpu.HL, 0x1111);
    EXPECT_EQ(cpu.IX, 0x7777);

    cpu.HL_alt = 0x3333;
    step_at(0x8000, {0xDD, 0xD9});
    EXPECT_EQ(cpu.HL, 0x3333);
    EXPECT_EQ(cpu.IX, 0x7777);

    cpu.IX = 0x4000;
    step_at(0x8000, {0xDD, 0xE9});
    EXPECT_EQ(cpu.PC, 0x4000);

    cpu.SP = 0xFFFF;
    cpu.IX = 0x5678;
    poke(0xFFFF, {0x34});
    poke(0x0000, {0x12});
    step_at(0x8000, {0xDD, 0xE3});
    EXPECT_EQ(cpu.IX, 0x1234);
    EXPECT_EQ(peek(0xFFFF), 0x78);
    EXPECT_EQ(peek(0x0000), 0x56);
    EXPECT_EQ(cpu.SP, 0xFFFF);
}

// A repeated prefix ends the step on the second prefix, so the run loop can
// take an event there; only the last prefix counts.
TEST_F(IndexTest, RepeatedPrefixStepsBackOntoTheLastOne) {
    struct Case {
        uint8_t first, second;
        uint16_t Z80State::*loaded;
    } cases[] = {{0xDD, 0xDD, &Z80State::IX}, {0xFD, 0xDD, &Z80State::IX}, {0xDD, 0xFD, &Z80State::IY},
                 {0xFD, 0xFD, &Z80State::IY}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << int(c.first) << " " << int(c.second));
        cpu.IX = cpu.IY = 0;
        step_at(0x8000, {c.first, c.second, 0x21, 0x34, 0x12});
        EXPECT_EQ(cpu.PC, 0x8001);
        EXPECT_EQ(cpu.IX, 0);
        EXPECT_EQ(cpu.IY, 0);
        z80_step();
        EXPECT_EQ(cpu.*c.loaded, 0x1234);
        EXPECT_EQ(cpu.PC, 0x8005);
    }
}

// An interrupt can be taken between two prefixes and returns to the
// second. The loop EI; DD x 254; DI; JP back can only be interrupted right
// after EI (return 8000h: the handler goes round again) or between two
// prefixes (the handler stops); after DI and JP the requests are refused.
TEST_F(IndexTest, InterruptBetweenPrefixesReturnsToTheSecond) {
    poke(0x0038, {
                     0xE1,              // POP HL
                     0x7D,              // LD A,L
                     0xB7,              // OR A
                     0x20, 0x03,        // JR NZ,stop
                     0xC3, 0xFF, 0x7F,  // JP 7FFFh
                     0xF3,              // stop: DI
                     0x76,              // HALT at 0041h
                 });
    poke(0x7FFF, {0xFB});
    for (uint16_t a = 0x8000; a < 0x80FE; ++a) poke(a, {0xDD});
    poke(0x80FE, {0xF3, 0xC3, 0xFF, 0x7F});
    cpu.PC = 0x7FFF;
    EXPECT_EQ(run_with_interrupts(7, 10000000), 0x0041);
    EXPECT_GE(cpu.HL, 0x8001);
    EXPECT_LE(cpu.HL, 0x80FD);
    EXPECT_EQ(cpu.SP, 0xC000);
}

TEST_F(IndexTest, PrefixBeforeEdIsDropped) {
    cpu.BC = 0x1234;
    cpu.DE = 0x5678;
    cpu.HL = 0x0FFF;
    Snapshot before = Snapshot::take();
    step_at(0x8000, {0xDD, 0xED, 0x4A});  // ED 4A would be ADC HL,BC
    before.regs.PC = 0x8002;
    Snapshot after = Snapshot::take();
    EXPECT_EQ(describe(after.regs), describe(before.regs));
    z80_step();
    EXPECT_EQ(cpu.BC, 0x1256);  // LD C,D
    EXPECT_EQ(cpu.HL, 0x0FFF);
    EXPECT_EQ(cpu.PC, 0x8003);
}

TEST_F(IndexTest, PrefixBeforeHalt) {
    step_at(0x8000, {0xDD, 0x76});
    EXPECT_EQ(cpu.PC, 0x8002);
    EXPECT_EQ(cpu.halted, 0);
    EXPECT_EQ(cpu.tstates, 8u);

    cpu.int_state = IFF1;
    step_at(0x8000, {0xFD, 0x76});
    EXPECT_EQ(cpu.PC, 0x8001);
    EXPECT_EQ(cpu.halted, 0);
    EXPECT_EQ(cpu.tstates, 12u);
    z80_step();
    EXPECT_EQ(cpu.PC, 0x8002);
    EXPECT_EQ(cpu.halted, 1);
    EXPECT_EQ(cpu.tstates, 16u);
}

TEST_F(IndexTest, PrefixedNopAndBitGroup) {
    Snapshot before = Snapshot::take();
    step_at(0x8000, {0xDD, 0x00});
    before.regs.PC = 0x8002;
    EXPECT_EQ(describe(cpu), describe(before.regs));

    cpu.IX = 0x9000;
    cpu.IY = 0x9100;
    poke(0x8FFF, {0x00});
    poke(0x90FB, {0x00});
    step_at(0x8000, {0xDD, 0xCB, 0xFF, 0xC6});  // SET 0,(IX-1)
    EXPECT_EQ(peek(0x8FFF), 0x01);
    EXPECT_EQ(cpu.PC, 0x8004);
    step_at(0x8000, {0xFD, 0xCB, 0xFB, 0xCE});  // SET 1,(IY-5)
    EXPECT_EQ(peek(0x90FB), 0x02);
    EXPECT_EQ(cpu.PC, 0x8004);
}

}  // namespace
}  // namespace orvane::cputest
