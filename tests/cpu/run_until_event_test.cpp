// The run loop's inner loop has a dispatch of its own per opcode; it must
// carry out exactly what z80_step does, and stop right after the
// instruction that saw an event posted.
#include <random>

#include "base_fixture.h"

namespace orvane::test {
namespace {

using RunUntilEvent = CpuTest;

// Every first byte, from random registers and memory: one step through
// run_until_event (an event already pending, so it stops after one) leaves
// the same registers, memory and event as z80_step.
TEST_F(RunUntilEvent, EachOpcodeDoesWhatTheSingleStepDoes) {
    std::mt19937 rng(7);
    for (int round = 0; round < 4; ++round) {
        for (int op = 0; op < 256; ++op) {
            SCOPED_TRACE("opcode " + std::to_string(op) + ", round " + std::to_string(round));
            for (int page = 0; page < 4; ++page)
                for (int i = 0; i < PAGE_SIZE; ++i) page_table[page]->data[i] = static_cast<uint8_t>(rng());
            uint16_t* words[] = {&cpu.AF, &cpu.BC, &cpu.DE, &cpu.HL, &cpu.IX, &cpu.IY, &cpu.SP,
                                 &cpu.AF_alt, &cpu.BC_alt, &cpu.DE_alt, &cpu.HL_alt};
            for (uint16_t* w : words) *w = static_cast<uint16_t>(rng());
            cpu.I = static_cast<uint8_t>(rng());
            // IFF1 on, so HALT waits (for the event already there) instead of quitting.
            cpu.int_state = IFF1 | ((rng() & 1) ? IFF2 : 0);
            // Port writes go to an unused port: nothing outside the processor changes.
            set_lo(cpu.BC, 0x10);
            cpu.PC = static_cast<uint16_t>(rng());
            uint8_t code[4] = {static_cast<uint8_t>(op), static_cast<uint8_t>(rng()), static_cast<uint8_t>(rng()),
                               static_cast<uint8_t>(rng())};
            if (code[0] == 0xD3) code[1] = 0x10;                                      // OUT (n),A
            if ((code[0] == 0xDD || code[0] == 0xFD) && code[1] == 0xD3) code[2] = 0x10;
            for (int i = 0; i < 4; ++i) mem_write(static_cast<uint16_t>(cpu.PC + i), code[i]);

            const Snapshot start = Snapshot::take();
            frame_event.store(EVENT_FRAME);
            z80_step();
            const Snapshot stepped = Snapshot::take();
            const uint8_t stepped_event = frame_event.load();

            start.restore();
            frame_event.store(EVENT_FRAME);
            run_until_event();
            const Snapshot ran = Snapshot::take();

            EXPECT_EQ(describe(ran.regs), describe(stepped.regs));
            EXPECT_EQ(first_difference(ran.ram, stepped.ram), -1);
            EXPECT_EQ(frame_event.load(), stepped_event);
        }
    }
}

// Ten INC A, then a HALT with interrupts off, which posts the quit: the
// loop runs up to that instruction and no further.
TEST_F(RunUntilEvent, RunsUntilAnInstructionPostsAnEvent) {
    for (int i = 0; i < 10; ++i) poke(static_cast<uint16_t>(0x4000 + i), {0x3C});
    poke(0x400A, {0x76, 0x3C});
    cpu.PC = 0x4000;
    set_A(0);
    testing::internal::CaptureStdout();
    run_until_event();
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(reg_A(), 10);
    EXPECT_EQ(cpu.PC, 0x400A);
    EXPECT_EQ(frame_event.load(), EVENT_QUIT);
    EXPECT_EQ(out, "CPU HALTed and stuck at PC=400Ah\n");
}

}  // namespace
}  // namespace orvane::test
