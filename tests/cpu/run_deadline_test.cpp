// Where a run stops: after the instruction that reaches its deadline, after
// the one at which the bus asks to stop, and at a HALT when it has no
// deadline.
#include <random>

#include "cpu_fixture.h"

namespace orvane::cputest {
namespace {

using RunTest = CpuTest;

// INC A (4); LD BC,nn (10); ADD HL,BC (11); JR back (12) to the INC A.
void poke_loop() { poke(0x8000, {0x3C, 0x01, 0x01, 0x00, 0x09, 0x18, 0xF9}); }

TEST_F(RunTest, StopsAfterTheInstructionThatReachesTheDeadline) {
    struct Case {
        uint64_t deadline;
        uint64_t ends;  // the first instruction boundary at or past it
        uint16_t pc;
        uint8_t a;
    } cases[] = {
        {1, 4, 0x8001, 1},   {4, 4, 0x8001, 1},   {5, 14, 0x8004, 1},    {25, 25, 0x8005, 1},
        {26, 37, 0x8000, 1}, {38, 41, 0x8001, 2}, {370, 370, 0x8000, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.deadline);
        fresh();
        poke_loop();
        cpu.PC = 0x8000;
        orvane::z80_run(cpu, bus, c.deadline);
        EXPECT_EQ(cpu.tstates, c.ends);
        EXPECT_EQ(cpu.PC, c.pc);
        EXPECT_EQ(reg_A(), c.a);
    }
}

// A deadline already passed still runs one instruction, as a step does.
TEST_F(RunTest, RunsAtLeastOneInstruction) {
    poke_loop();
    cpu.PC = 0x8000;
    cpu.tstates = 500;
    orvane::z80_run(cpu, bus, 100);
    EXPECT_EQ(cpu.tstates, 504u);
    EXPECT_EQ(cpu.PC, 0x8001);
}

// One run to a deadline ends where steps to it end, from random code and
// registers: the same registers, memory and T-states.
TEST_F(RunTest, OneRunEndsWhereStepsEnd) {
    std::mt19937 rng(12);
    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE(round);
        fresh();
        for (uint8_t& b : bus.memory) b = static_cast<uint8_t>(rng());
        uint16_t* words[] = {&cpu.AF, &cpu.BC, &cpu.DE, &cpu.HL, &cpu.IX, &cpu.IY, &cpu.SP, &cpu.PC,
                             &cpu.AF_alt, &cpu.BC_alt, &cpu.DE_alt, &cpu.HL_alt};
        for (uint16_t* w : words) *w = static_cast<uint16_t>(rng());
        cpu.int_state = static_cast<uint8_t>(rng() & (IFF1 | IFF2 | IM1_BIT));
        const uint64_t deadline = 1 + rng() % 5000;
        const Snapshot start = Snapshot::take();

        while (cpu.tstates < deadline) z80_step();
        const Snapshot stepped = Snapshot::take();

        start.restore();
        orvane::z80_run(cpu, bus, deadline);
        const Snapshot ran = Snapshot::take();
        EXPECT_EQ(describe(ran.regs), describe(stepped.regs));
        EXPECT_EQ(ran.regs.tstates, stepped.regs.tstates);
        EXPECT_EQ(first_difference(ran.ram, stepped.ram), -1);
    }
}

// The bus asks to stop at an output: the run ends right after that
// instruction, with or without a deadline.
TEST_F(RunTest, StopsWhenTheBusAsks) {
    for (uint64_t deadline : {NO_DEADLINE, uint64_t{1000000}}) {
        fresh();
        bus.stop_on_output = true;
        poke(0x8000, {0x3C, 0x3C, 0xD3, 0x10, 0x3C, 0x18, 0xFE});
        cpu.PC = 0x8000;
        orvane::z80_run(cpu, bus, deadline);
        EXPECT_EQ(cpu.PC, 0x8004);
        EXPECT_EQ(reg_A(), 2);
        EXPECT_EQ(cpu.tstates, 4u + 4 + 11);
    }
}

}  // namespace
}  // namespace orvane::cputest
