// HALT in both interrupt states, EI without delay, and whole runs of small
// programs through z80_run.
#include "base_fixture.h"

namespace orvane::test {
namespace {

using HaltTest = CpuTest;

TEST_F(HaltTest, WithInterruptsOffStopsAtItsOwnAddress) {
    cpu.int_state = IFF2;  // IFF2 alone does not count
    cpu.BC = 0x1234;
    poke(0xABCD, {0x76});
    cpu.PC = 0xABCD;
    testing::internal::CaptureStdout();
    z80_step();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "CPU HALTed and stuck at PC=ABCDh\n");
    EXPECT_EQ(frame_event.load(), EVENT_QUIT);
    EXPECT_EQ(cpu.PC, 0xABCD);
    EXPECT_EQ(cpu.BC, 0x1234);
}

// With interrupts on the step sleeps until another thread posts an event.
TEST_F(HaltTest, WithInterruptsOnWaitsForAnEvent) {
    cpu.int_state = IFF1;
    poke(0x8000, {0x76});
    cpu.PC = 0x8000;
    std::atomic<bool> done{false};
    std::thread runner([&done] {
        z80_step();
        done.store(true);
    });
    // A HALT that does not wait would be done long before this.
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
    while (std::chrono::steady_clock::now() < until && !done.load()) std::this_thread::yield();
    EXPECT_FALSE(done.load());
    post_event(EVENT_FRAME);
    runner.join();
    EXPECT_TRUE(done.load());
    EXPECT_EQ(cpu.PC, 0x8001);
    EXPECT_EQ(frame_event.load(), EVENT_FRAME);
}

// The interrupt handler at 0x0038 used by the runs below: POP HL keeps the
// return address, then DI; HALT ends the run.
void poke_handler() { poke(0x0038, {0xE1, 0xF3, 0x76}); }

TEST_F(HaltTest, InterruptAfterHaltReturnsPastIt) {
    poke_handler();
    poke(0x8000, {0x76});
    cpu.PC = 0x8000;
    cpu.int_state = IFF1 | IM1_BIT;
    std::string out = run_with_ticker();
    EXPECT_EQ(out, "CPU HALTed and stuck at PC=003Ah\n");
    EXPECT_EQ(cpu.HL, 0x8001);
    EXPECT_EQ(cpu.SP, 0xC000);
}

// EI; DI; JR back: only an event seen right after EI can be accepted, the
// ones after DI and JR are dropped. With a delay after EI no interrupt would
// ever be taken and the run would end at the ticker's deadline.
TEST_F(HaltTest, EventRightAfterEiIsTaken) {
    poke_handler();
    poke(0x8000, {0xFB, 0xF3, 0x18, 0xFC});
    cpu.PC = 0x8000;
    std::string out = run_with_ticker();
    EXPECT_EQ(out, "CPU HALTed and stuck at PC=003Ah\n");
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
    std::string out = run_with_ticker();  // interrupts off: the ticks are dropped
    EXPECT_EQ(out, "CPU HALTed and stuck at PC=800Dh\n");
    EXPECT_EQ(cpu.PC, 0x800D);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(peek(static_cast<uint16_t>(0x9000 + i)), 1 << i) << i;
    EXPECT_EQ(peek(0x9005), 0);
    EXPECT_EQ(cpu.HL, 0x9005);
}

}  // namespace
}  // namespace orvane::test
