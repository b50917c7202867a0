// HALT with and without a deadline, interrupts after it, EI without delay,
// and whole runs of small programs with interrupts coming.
#include "cpu_fixture.h"

namespace orvane::cputest {
namespace {

using HaltTest = CpuTest;

// Without a deadline the run ends at the HALT; PC is past it, where an
// interrupt returns to, and nothing else changes.
TEST_F(HaltTest, EndsARunWithoutDeadline) {
    for (uint8_t iff : {uint8_t{0}, IFF2, IFF1}) {
        SCOPED_TRACE(int{iff});
        fresh();
        cpu.int_state = iff;
        cpu.BC = 0x1234;
        poke(0xABCD, {0x00, 0x76, 0x3C});
        cpu.PC = 0xABCD;
        orvane::z80_run(cpu, bus);
        EXPECT_EQ(cpu.halted, 1);
        EXPECT_EQ(cpu.PC, 0xABCF);
        EXPECT_EQ(cpu.BC, 0x1234);
        EXPECT_EQ(cpu.AF, 0x0000) << "the INC A after it has not run";
        EXPECT_EQ(cpu.tstates, 8u);
        orvane::z80_run(cpu, bus);
        EXPECT_EQ(cpu.tstates, 8u) << "a halted run without deadline does nothing";
    }
}

// With a deadline the halted processor's time passes in 4 T-state steps to
// it, and the run returns; an interrupt then takes it on from past the HALT.
TEST_F(HaltTest, PassesTimeToTheDeadline) {
    struct Case {
        uint64_t deadline;
        uint64_t ends;
    } cases[] = {{4, 4}, {5, 8}, {8, 8}, {9, 12}, {1003, 1004}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.deadline);
        fresh();
        cpu.SP = 0xC000;
        cpu.int_state = IFF1 | IM1_BIT;
        poke(0x8000, {0x76});
        cpu.PC = 0x8000;
        orvane::z80_run(cpu, bus, c.deadline);
        EXPECT_EQ(cpu.tstates, c.ends);
        EXPECT_EQ(cpu.PC, 0x8001);
        EXPECT_EQ(cpu.halted, 1);
        z80_step();
        EXPECT_EQ(cpu.tstates, c.ends + 4) << "a step of a halted processor";
        EXPECT_EQ(cpu.PC, 0x8001);
        ASSERT_TRUE(orvane::z80_interrupt(cpu, bus));
        EXPECT_EQ(cpu.halted, 0);
        EXPECT_EQ(cpu.PC, 0x0038);
        EXPECT_EQ(peek(0xBFFE), 0x01);
        EXPECT_EQ(peek(0xBFFF), 0x80);
    }
}

// The interrupt handler at 0x0038 used by the runs below: POP HL keeps the
// return address, then DI; HALT ends the run.
void poke_handler() { poke(0x0038, {0xE1, 0xF3, 0x76}); }

TEST_F(HaltTest, InterruptAfterHaltReturnsPastIt) {
    poke_handler();
    poke(0x8000, {0x76});
    cpu.PC = 0x8000;
    cpu.int_state = IFF1 | IM1_BIT;
    EXPECT_EQ(run_with_interrupts(100, 100000), 0x003A);
    EXPECT_EQ(cpu.HL, 0x8001);
    EXPECT_EQ(cpu.SP, 0xC000);
}

// EI; DI; JR back: only an interrupt requested right after EI can be
// accepted, the ones after DI and JR are refused. With a delay after EI no
// interrupt would ever be taken and no HALT reached. The period is prime,
// so the requests fall after every instruction of the loop in turn.
TEST_F(HaltTest, InterruptRightAfterEiIsTaken) {
    poke_handler();
    poke(0x8000, {0xFB, 0xF3, 0x18, 0xFC});
    cpu.PC = 0x8000;
    EXPECT_EQ(run_with_interrupts(7, 100000), 0x003A);
    EXPECT_EQ(cpu.HL, 0x8001);
}

// A small program that works and then stops with interrupts off.
TEST_F(HaltTest, ProgramEndingInDiHaltEndsTheRun) {
    const uint8_t program[] = {
        0x21, 0x00, 0x90,  // LD HL,9000h
        0x06, 0x05,        // LD B,5
        0x3E, 0x01,        // LD A,1
        0x77,              // loop: LD (HL),A
        0x23,              // INC HL
        0x87,              // ADD A,A
        0x10, 0xFB,        // DJNZ loop
        0xF3,              // DI
        0x76,              // HALT (at 800Dh)
    };
    for (size_t i = 0; i < sizeof program; ++i) poke(static_cast<uint16_t>(0x8000 + i), {program[i]});
    cpu.PC = 0x8000;
    EXPECT_EQ(run_with_interrupts(50, 100000), 0x800D);  // interrupts off: the requests are refused
    EXPECT_EQ(cpu.PC, 0x800E);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(peek(static_cast<uint16_t>(0x9000 + i)), 1 << i) << i;
    EXPECT_EQ(peek(0x9005), 0);
    EXPECT_EQ(cpu.HL, 0x9005);
}

}  // namespace
}  // namespace orvane::cputest
