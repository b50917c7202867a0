// The frame and line interrupts from the processor's clock, STATUS while
// and after each holds the line, HALT's wait for them, and the pen position
// ports, on the machine with Z80 code of our own.
#include <gtest/gtest.h>

#include <string>

#include "sam/events.h"
#include "sam/frame_geometry.h"
#include "sam/interrupts.h"
#include "sam/keyboard.h"
#include "sam/memory.h"
#include "sam/ports.h"
#include "sam/processor.h"
#include "test_support.h"

namespace orvane {
namespace {

constexpr uint16_t STATUS_SEEN = 0x9000, COUNT = 0x9001, PEN_SEEN = 0x9002;
constexpr uint8_t HALT = 0x76;

// Runs an instruction (or an acceptance, or a halted step) at a time until
// the handler at `handler` is entered; the T-state then, or 0.
uint64_t run_to_handler(uint16_t handler, uint64_t limit) {
    while (cpu.tstates < limit) {
        processor_run_until(cpu.tstates + 1);
        if (cpu.PC == handler) return cpu.tstates;
    }
    return 0;
}

// A handler at 0038h that notes STATUS and the pen's line count as it finds
// them, counts, and returns with interrupts on.
void poke_counting_handler(uint16_t at = 0x0038) {
    test::poke(at, {
                       0xF5,              // PUSH AF
                       0xC5,              // PUSH BC
                       0xDB, 0xF9,        // IN A,(249)
                       0x32, 0x00, 0x90,  // LD (STATUS_SEEN),A
                       0x01, 0xF8, 0x01,  // LD BC,01F8h
                       0xED, 0x78,        // IN A,(C)
                       0x32, 0x02, 0x90,  // LD (PEN_SEEN),A
                       0x3A, 0x01, 0x90,  // LD A,(COUNT)
                       0x3C,              // INC A
                       0x32, 0x01, 0x90,  // LD (COUNT),A
                       0xC1,              // POP BC
                       0xF1,              // POP AF
                       0xFB,              // EI
                       0xC9,              // RET
                   });
}

class Interrupts : public ::testing::Test {
protected:
    void SetUp() override {
        test::fresh_machine();
        interrupts_reset();
        keyboard_clear();
        cpu.tstates = 0;
        cpu.SP = 0xF000;
        cpu.PC = 0x8000;
        machine_requests.store(0);
    }
    void TearDown() override { test::release_machine(); }

    // HALT; JR back to it, with interrupts on in mode 1.
    static void halt_loop() {
        test::poke(0x8000, {HALT, 0x18, 0xFD});
        cpu.int_state = IFF1 | IM1_BIT;
    }
    static uint8_t status_now() { return static_cast<uint8_t>(port_in(249, 0xFF) & 0x1F); }
};

// The frame interrupt comes at the same place in every frame, where the
// right border of display line 191 starts: taken there from a HALT, with
// STATUS bit 3 low and the line count at 192 when the handler looks.
TEST_F(Interrupts, FrameInterruptComesEveryFrameAtTheStartOfTheBottomBorder) {
    constexpr uint64_t frame = 384 * 312;  // T-states a line, lines a frame
    halt_loop();
    poke_counting_handler();
    for (uint64_t k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        const uint64_t raise = k * frame + static_cast<uint64_t>(right_border_starts(191));
        processor_run_until(raise - 4);
        EXPECT_EQ(cpu.PC, 0x8001) << "still waiting in the HALT";
        EXPECT_EQ(mem_read(COUNT), k);
        // Accepted in mode 1 (13 T-states) at the raise, from a HALT that
        // steps 4 T-states at a time.
        const uint64_t entered = run_to_handler(0x0038, raise + 100);
        EXPECT_GE(entered, raise + 13);
        EXPECT_LE(entered, raise + 16);
        processor_run_until(raise + 1000);
        EXPECT_EQ(mem_read(COUNT), k + 1);
        EXPECT_EQ(mem_read(STATUS_SEEN), 0xF7);
        EXPECT_EQ(mem_read(PEN_SEEN), 192);
    }
}

// A register value r of 0-191 raises a line interrupt where the right
// border of display line r - 1 starts (for 0, of the top border's last
// line): the line count turns r there. STATUS bit 0 is low in the handler,
// bit 3 high; the frame interrupt follows in the same frame.
TEST_F(Interrupts, LineInterruptComesAtTheEndOfTheDisplayPartOfTheLineBefore) {
    for (int r : {0, 1, 50, 100, 190, 191}) {
        SCOPED_TRACE(r);
        SetUp();
        halt_loop();
        poke_counting_handler();
        port_out(249, 0, static_cast<uint8_t>(r));
        const uint64_t raise = static_cast<uint64_t>(frame_tstate_of(frame_line(r - 1), RIGHT_BORDER_AT));
        EXPECT_EQ(pen_line(static_cast<uint32_t>(raise - 1)), (r + LINES_PER_FRAME - 1) % LINES_PER_FRAME % 256);
        EXPECT_EQ(pen_line(static_cast<uint32_t>(raise)), r);
        processor_run_until(raise - 4);
        EXPECT_EQ(cpu.PC, 0x8001);
        const uint64_t entered = run_to_handler(0x0038, raise + 100);
        EXPECT_GE(entered, raise + 13);
        EXPECT_LE(entered, raise + 16);
        processor_run_until(raise + 300);
        EXPECT_EQ(mem_read(COUNT), 1);
        EXPECT_EQ(mem_read(STATUS_SEEN), 0xFE);
        EXPECT_EQ(mem_read(PEN_SEEN), r);
        processor_run_until(T_STATES_PER_FRAME);
        EXPECT_EQ(mem_read(COUNT), 2) << "and the frame interrupt";
        EXPECT_EQ(mem_read(STATUS_SEEN), 0xF7);
    }
}

TEST_F(Interrupts, LineInterruptIsOffFrom192) {
    for (int r : {192, 200, 255}) {
        SCOPED_TRACE(r);
        SetUp();
        halt_loop();
        poke_counting_handler();
        port_out(249, 0, static_cast<uint8_t>(r));
        processor_run_until(2 * T_STATES_PER_FRAME);
        EXPECT_EQ(mem_read(COUNT), 2) << "the frame interrupts alone";
        EXPECT_EQ(mem_read(STATUS_SEEN), 0xF7);
    }
}

// STATUS's bit goes low at the raise, stays low for the hold and is high
// again after it, for each kind; the other bits stay high throughout.
TEST_F(Interrupts, StatusBitIsLowWhileTheLineIsHeldAndHighAfter) {
    struct Kind {
        const char* name;
        int line_register;
        uint64_t raise;
        uint8_t low;
    } kinds[] = {{"frame", 0xFF, FRAME_INTERRUPT_AT, 0x17},
                 {"line 100", 100, static_cast<uint64_t>(right_border_starts(99)), 0x1E}};
    struct Moment {
        int64_t after;
        bool held;
    } moments[] = {{-1, false}, {0, true}, {64, true}, {127, true}, {128, false}, {384, false}};
    for (const Kind& k : kinds) {
        port_out(249, 0, static_cast<uint8_t>(k.line_register));
        for (uint64_t frame : {0, 7}) {
            for (const Moment& m : moments) {
                cpu.tstates = frame * T_STATES_PER_FRAME + k.raise + m.after;
                EXPECT_EQ(status_now(), m.held ? k.low : 0x1F) << k.name << ", frame " << frame << ", " << m.after;
            }
        }
    }
}

// A handler that enables interrupts at once, while the line is still held,
// is not sent the same interrupt again: one of each kind a frame.
TEST_F(Interrupts, EachRaiseIsTakenOnce) {
    halt_loop();
    test::poke(0x0038, {0xFB});  // EI, then the counting handler
    poke_counting_handler(0x0039);
    port_out(249, 0, 100);
    processor_run_until(T_STATES_PER_FRAME);
    EXPECT_EQ(mem_read(COUNT), 2);
    processor_run_until(2 * T_STATES_PER_FRAME);
    EXPECT_EQ(mem_read(COUNT), 4);
}

// The ROM's entry at 0038h reads STATUS after PUSH AF and PUSH BC: the line
// is still held then, whatever instruction the raise came in and in either
// mode the ROM and programs use.
TEST_F(Interrupts, TheRomsEntryReadsStatusWhileTheLineIsHeld) {
    struct Loop {
        const char* name;
        std::initializer_list<uint8_t> code;
    } loops[] = {
        {"HALT", {HALT, 0x18, 0xFD}},
        {"JR $", {0x18, 0xFE}},
        {"EX (SP),IX", {0xDD, 0xE3, 0x18, 0xFC}},
        {"LDDR", {0xED, 0xB8, 0x18, 0xFC}},
    };
    for (const Loop& loop : loops) {
        for (uint8_t mode : {IM1_BIT, IM2_BIT}) {
            for (int offset = 0; offset < 24; ++offset) {
                SCOPED_TRACE(std::string(loop.name) + (mode == IM1_BIT ? " mode 1, " : " mode 2, ") +
                             std::to_string(offset));
                SetUp();
                test::poke(0x8000, loop.code);
                test::poke(0x0038, {0xF5, 0xC5, 0xDB, 0xF9, 0x32, 0x00, 0x90, 0xC1, 0xF1, 0xFB, 0xC9});
                cpu.I = 0x70;
                test::poke(0x70FF, {0x38, 0x00});
                cpu.int_state = static_cast<uint8_t>(IFF1 | mode);
                cpu.BC = 0x8000;
                cpu.HL = 0xC000;
                cpu.DE = 0xD000;
                cpu.tstates = FRAME_INTERRUPT_AT - 200 - offset;
                processor_run_until(FRAME_INTERRUPT_AT + 400);
                EXPECT_EQ(mem_read(STATUS_SEEN) & 0x1F, 0x17);
            }
        }
    }
}

// With interrupts off at the raise, an EI while the line is still held is
// answered at once; one after the hold finds nothing.
TEST_F(Interrupts, EiWithinTheHoldTakesTheInterrupt) {
    struct Case {
        uint64_t ei_at;  // after the raise
        bool taken;
    } cases[] = {{0, true}, {60, true}, {120, true}, {132, false}, {400, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ei_at);
        SetUp();
        test::poke(0x8000, {0xFB, 0x18, 0xFE});  // EI; JR $
        poke_counting_handler();
        cpu.int_state = IM1_BIT;
        cpu.tstates = FRAME_INTERRUPT_AT + c.ei_at;
        processor_run_until(T_STATES_PER_FRAME);
        EXPECT_EQ(mem_read(COUNT), c.taken ? 1 : 0);
    }
}

// HALT passes the time up to the raise, and no further, in one run.
TEST_F(Interrupts, HaltWaitsInEmulatedTimeForTheNextInterrupt) {
    halt_loop();
    poke_counting_handler();
    port_out(249, 0, 20);
    const uint64_t raise = static_cast<uint64_t>(right_border_starts(19));
    processor_run_until(raise - 100);
    EXPECT_TRUE(cpu.halted);
    EXPECT_GE(cpu.tstates, raise - 100);
    EXPECT_LT(cpu.tstates, raise - 96);
    processor_run_until(raise + 1000);
    EXPECT_EQ(mem_read(COUNT), 1);
    EXPECT_EQ(mem_read(PEN_SEEN), 20);
    EXPECT_TRUE(cpu.halted) << "back in the HALT";
}

// A write to the line interrupt register ends the run it comes in, so a
// raise it sets before the run's deadline is not missed.
TEST_F(Interrupts, LineRegisterWrittenDuringARunIsHeard) {
    // LD A,100; OUT (249),A; JR $, with the line interrupt off until then.
    test::poke(0x8000, {0x3E, 100, 0xD3, 0xF9, 0x18, 0xFE});
    poke_counting_handler();
    cpu.int_state = IFF1 | IM1_BIT;
    cpu.tstates = static_cast<uint64_t>(right_border_starts(90));
    processor_run_until(FRAME_INTERRUPT_AT - 10);
    EXPECT_EQ(mem_read(COUNT), 1);
    EXPECT_EQ(mem_read(PEN_SEEN), 100);
}

// Port 248 with address bit 8 high: the display line, counted up where each
// line's right border starts; with it low: the place across the line in
// steps of 4 T-states from the start of the display part, in bits 2-7.
TEST_F(Interrupts, PenPortsFollowTheBeam) {
    struct Case {
        int y;
        int64_t at;  // from the start of display line y's display part
        uint8_t line, across;
    } cases[] = {
        {0, 0, 0, 0x00},      {0, 41, 0, 0x28},   {0, 255, 0, 0xFC},    {0, 256, 1, 0x00},
        {100, 0, 100, 0x00},  {100, 4, 100, 0x04}, {100, 255, 100, 0xFC}, {100, 256, 101, 0x00},
        {191, 100, 191, 0x64}, {191, 256, 192, 0x00},
    };
    for (const Case& c : cases) {
        for (uint64_t frame : {0, 3}) {
            cpu.tstates = frame * T_STATES_PER_FRAME + static_cast<uint64_t>(display_starts(c.y) + c.at);
            EXPECT_EQ(port_in(248, 0x01), c.line) << c.y << " +" << c.at;
            EXPECT_EQ(port_in(248, 0x00), c.across) << c.y << " +" << c.at;
        }
    }
}

// A loop that waits for the line count to change, as the ROM's line
// interrupt handler does, ends within a line wherever the beam is: in the
// display, in the borders, across the end of the frame.
TEST_F(Interrupts, WaitingForTheLineCountToChangeAlwaysEnds) {
    for (int64_t start : {int64_t{0}, display_starts(50) + 10, right_border_starts(191) - 2,
                          int64_t{FRAME_INTERRUPT_AT + 10000}, int64_t{T_STATES_PER_FRAME - 100}}) {
        SCOPED_TRACE(start);
        SetUp();
        // LD BC,01F8h; IN A,(C); LD D,A; wait: IN A,(C); CP D; JR Z,wait; JR $
        test::poke(0x8000, {0x01, 0xF8, 0x01, 0xED, 0x78, 0x57, 0xED, 0x78, 0xBA, 0x28, 0xFB, 0x18, 0xFE});
        cpu.int_state = 0;
        cpu.tstates = static_cast<uint64_t>(start);
        processor_run_until(static_cast<uint64_t>(start) + T_STATES_PER_LINE + 100);
        EXPECT_EQ(cpu.PC, 0x800B);
    }
}

}  // namespace
}  // namespace orvane
