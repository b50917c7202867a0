// Where a run stops: after the instruction that reaches its deadline (for
// a repeating block instruction, the element that reaches it), after the
// one at which the bus asks to stop, and at a HALT when it has no deadline.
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

// Every repeating form, ten elements long, run to a deadline inside its
// fourth element: the run ends with that element, PC back on the
// instruction and the count down by four; run on from there, it ends as one
// run without a deadline does, with the same memory and port accesses.
TEST_F(RunTest, RepeatStopsAtTheElementThatReachesTheDeadline) {
    struct Case {
        uint8_t op;
        bool io;  // the count is B, not BC
    } cases[] = {{0xB0, false}, {0xB8, false}, {0xB1, false}, {0xB9, false},
                 {0xB2, true},  {0xBA, true},  {0xB3, true},  {0xBB, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.op));
        fresh();
        bus.device = [](uint16_t port, std::size_t index) { return static_cast<uint8_t>(port ^ index); };
        for (int i = 0; i < 64; ++i) bus.memory[0x9000 + i] = static_cast<uint8_t>(0x10 + i);  // no 0x55 for CPIR
        poke(0x8000, {0xED, c.op, 0x76});
        cpu.PC = 0x8000;
        cpu.AF = 0x5500;
        cpu.HL = 0x9020;
        cpu.DE = 0xA020;
        cpu.BC = c.io ? 0x0AE8 : 0x000A;
        cpu.tstates = 1000;
        const Snapshot start = Snapshot::take();

        orvane::z80_run(cpu, bus);
        const Snapshot whole = Snapshot::take();
        const std::vector<PortAccess> whole_ports = bus.ports;
        ASSERT_EQ(whole.regs.tstates, 1000u + 9 * 21 + 16 + 4) << "ten elements and the HALT";

        start.restore();
        bus.ports.clear();
        orvane::z80_run(cpu, bus, 1000 + 3 * 21 + 5);
        EXPECT_EQ(cpu.tstates, 1000u + 4 * 21);
        EXPECT_EQ(cpu.PC, 0x8000);
        EXPECT_EQ(c.io ? hi(cpu.BC) : cpu.BC, 6);
        orvane::z80_run(cpu, bus);
        const Snapshot resumed = Snapshot::take();
        EXPECT_EQ(describe(resumed.regs), describe(whole.regs));
        EXPECT_EQ(resumed.regs.tstates, whole.regs.tstates);
        EXPECT_EQ(first_difference(resumed.ram, whole.ram), -1);
        EXPECT_EQ(bus.ports, whole_ports);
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
