// The run loop: interrupts in each mode from the processor's clock, the
// non-maskable interrupt and the other requests taken at frame boundaries,
// quit during HALT, the machine reset and the quick-load of "samfile".
// A reset sets the graphics mode again, so these run with a window on the
// test program's private X server.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "display_fixture.h"
#include "host/pacing.h"
#include "sam/frame.h"
#include "sam/interrupts.h"
#include "sam/keyboard.h"
#include "sam/memory.h"
#include "sam/processor.h"
#include "test_support.h"

namespace orvane {
namespace {

using namespace std::chrono_literals;

// Runs z80_run on this thread while `driver` plays the keyboard on another.
// A run that does not end within the deadline fails the test instead of
// hanging it.
void run_machine(const std::function<void()>& driver = [] {}) {
    std::atomic<bool> done{false};
    std::mutex m;
    std::condition_variable cv;
    std::thread watchdog([&] {
        std::unique_lock lock(m);
        if (!cv.wait_for(lock, 60s, [&] { return done.load(); })) {
            std::fprintf(stderr, "z80_run did not return\n");
            std::abort();
        }
    });
    std::thread feeder(driver);
    z80_run();
    {
        std::lock_guard lock(m);
        done.store(true);
    }
    cv.notify_all();
    feeder.join();
    watchdog.join();
}

uint16_t word_at(uint16_t address) {
    return static_cast<uint16_t>(mem_read(address) | (mem_read(static_cast<uint16_t>(address + 1)) << 8));
}

constexpr uint8_t HALT = 0x76;
constexpr uint16_t STACK = 0xF000;

class FrameLoop : public test::DisplayTest {
protected:
    void SetUp() override {
        DisplayTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        test::fresh_machine();
        interrupts_reset();
        set_speed(Speed::max);
        cpu.tstates = 0;
        cpu.SP = STACK;
        cpu.PC = 0x8000;
        keyboard_clear();
        shift_held = 0;
        machine_requests.store(0);
        ::testing::internal::CaptureStdout();
        capturing = true;
    }
    void TearDown() override {
        if (capturing) ::testing::internal::GetCapturedStdout();
        keyboard_clear();
        shift_held = 0;
        machine_requests.store(0);
        test::release_machine();
    }
    std::string output() {
        capturing = false;
        return ::testing::internal::GetCapturedStdout();
    }
    bool capturing = false;
};

struct ModeCase {
    const char* name;
    uint8_t mode_bits;
    uint8_t I;
    uint16_t expected;  // the handler's address
};

class MaskableInterrupt : public FrameLoop, public ::testing::WithParamInterface<ModeCase> {};

// The processor waits in HALT with interrupts on until the frame
// interrupt; the handler is a HALT too, which ends the run, since taking
// the interrupt cleared IFF1.
TEST_P(MaskableInterrupt, TakenAtItsVector) {
    const ModeCase& c = GetParam();
    test::poke(0x8000, {HALT});
    cpu.int_state = static_cast<uint8_t>(IFF1 | IFF2 | c.mode_bits);
    cpu.I = c.I;
    // The vector word at I*256+255 (wrapping to 0x0000 for its high byte
    // when I is 0xFF).
    const uint16_t vector_at = static_cast<uint16_t>(c.I * 256 + 255);
    test::poke(vector_at, {0x34});
    test::poke(static_cast<uint16_t>(vector_at + 1), {0x56});
    test::poke(c.expected, {HALT});
    run_machine();
    char stuck[40];
    std::snprintf(stuck, sizeof stuck, "PC=%04Xh", c.expected);
    EXPECT_NE(output().find(stuck), std::string::npos);
    EXPECT_EQ(cpu.PC, c.expected);
    EXPECT_EQ(cpu.SP, STACK - 2);
    EXPECT_EQ(word_at(cpu.SP), 0x8001) << "the address after the HALT";
    EXPECT_EQ(cpu.int_state, IFF2 | c.mode_bits) << "IFF1 cleared, IFF2 and the mode kept";
}

INSTANTIATE_TEST_SUITE_P(Modes, MaskableInterrupt,
                         ::testing::Values(ModeCase{"mode0", 0, 0x12, 0x0038}, ModeCase{"mode1", IM1_BIT, 0x12, 0x0038},
                                           ModeCase{"mode2", IM2_BIT, 0x12, 0x5634},
                                           ModeCase{"mode2_vector_wraps", IM2_BIT, 0xFF, 0x5634}),
                         [](const auto& info) { return std::string(info.param.name); });

// With IFF1 clear a frame interrupt is dropped, not kept for the next EI:
// the raise passes with interrupts off, EI comes a line later.
TEST_F(FrameLoop, FrameWithInterruptsOffIsDropped) {
    // LD B,40; DJNZ $ (13 T-states a round); EI; JR $
    test::poke(0x8000, {0x06, 40, 0x10, 0xFE, 0xFB, 0x18, 0xFE});
    test::poke(0x0038, {0x3E, 0xAA, 0x32, 0x00, 0x90, HALT});  // LD A,0xAA; LD (0x9000),A; HALT
    cpu.int_state = IM1_BIT;
    cpu.tstates = 2 * T_STATES_PER_FRAME + FRAME_INTERRUPT_AT - 100;
    processor_run_until(3 * T_STATES_PER_FRAME);
    EXPECT_EQ(cpu.PC, 0x8005);
    EXPECT_EQ(cpu.int_state, IFF1 | IM1_BIT);
    EXPECT_EQ(cpu.SP, STACK) << "nothing pushed";
    EXPECT_EQ(mem_read(0x9000), 0x00) << "the interrupt handler never ran";
}

struct NmiCase {
    const char* name;
    uint8_t before;
    uint8_t after;
};

class NonMaskable : public FrameLoop, public ::testing::WithParamInterface<NmiCase> {};

// F12's request is taken at the next frame boundary; the frame interrupt
// before it (its handler EI; RET) changes nothing that is checked.
TEST_P(NonMaskable, TakenWhateverIff1) {
    test::poke(0x8000, {0x18, 0xFE});  // JR 0x8000
    test::poke(0x0038, {0xFB, 0xC9});
    test::poke(0x0066, {HALT});
    cpu.int_state = GetParam().before;
    key_event(88, 1);  // PC F12
    run_machine();
    EXPECT_NE(output().find("PC=0066h"), std::string::npos);
    EXPECT_EQ(cpu.PC, 0x0066);
    EXPECT_EQ(cpu.SP, STACK - 2);
    EXPECT_EQ(word_at(cpu.SP), 0x8000) << "the next instruction";
    EXPECT_EQ(cpu.int_state, GetParam().after) << "IFF1 copied to IFF2 and cleared";
}

INSTANTIATE_TEST_SUITE_P(Iff, NonMaskable,
                         ::testing::Values(NmiCase{"interrupts_on", IFF1 | IM1_BIT, IFF2 | IM1_BIT},
                                           NmiCase{"interrupts_off", IFF2 | IM2_BIT, IM2_BIT}),
                         [](const auto& info) { return std::string(info.param.name); });

// F10 pressed once on the keyboard thread while the machine, at its own
// speed, waits in a HALT between frame interrupts (handler EI; RET): the run
// ends at the next frame boundary, in the HALT.
TEST_F(FrameLoop, QuitKeyEndsAHalt) {
    test::poke(0x8000, {HALT, 0x18, 0xFD});  // HALT; JR back to it
    test::poke(0x0038, {0xFB, 0xC9});
    cpu.int_state = IFF1 | IM1_BIT;
    set_speed(Speed::real);
    run_machine([] {
        key_event(68, 1);  // PC F10
        key_event(68, 0);
    });
    EXPECT_EQ(output(), "");
    EXPECT_EQ(cpu.PC, 0x8001);
    EXPECT_TRUE(cpu.halted);
    EXPECT_EQ(cpu.SP, STACK);
    EXPECT_EQ(cpu.int_state, IFF1 | IM1_BIT);
}

// The frame interrupt and an NMI posted in the same frame: both are taken,
// the interrupt where the frame raises it, the NMI at the boundary.
TEST_F(FrameLoop, NmiPostedInAFrameAndThatFramesInterruptAreBothTaken) {
    test::poke(0x8000, {HALT, 0x18, 0xFD});
    // INC (IX+0) counts interrupts, INC (IX+1) NMIs.
    test::poke(0x0038, {0xDD, 0x34, 0x00, 0xFB, 0xC9});        // INC (IX+0); EI; RET
    test::poke(0x0066, {0xDD, 0x34, 0x01, 0xED, 0x45});        // INC (IX+1); RETN
    cpu.IX = 0x9000;
    cpu.int_state = IFF1 | IFF2 | IM1_BIT;
    processor_run_until(FRAME_INTERRUPT_AT - 1);
    post_request(REQUEST_NMI);
    processor_run_until(T_STATES_PER_FRAME);
    EXPECT_TRUE(frame_work());
    processor_run_until(2 * T_STATES_PER_FRAME);
    EXPECT_EQ(mem_read(0x9000), 2) << "frame interrupts";
    EXPECT_EQ(mem_read(0x9001), 1) << "NMIs";
    EXPECT_EQ(cpu.PC, 0x8001);
}

// F11's reset happens at the next frame boundary, where F12's NMI posted
// with it waits for the boundary after: the fresh machine drops its frame
// interrupt (IFF1 is clear), and the NMI makes its first push, at the top of
// memory.
TEST_F(FrameLoop, ResetAtNextFrame) {
    MemoryPage* rom0 = page_table[PAGE_ROM0];
    rom0->data[0x0000] = 0xC3;  // JP 0x0010
    rom0->data[0x0001] = 0x10;
    rom0->data[0x0002] = 0x00;
    rom0->data[0x0010] = 0x18;  // JR 0x0010
    rom0->data[0x0011] = 0xFE;
    rom0->data[0x0066] = HALT;
    test::poke(0x8000, {0x18, 0xFE});
    test::poke(0xFFFE, {0xEE, 0xEE});
    cpu.BC = 0x1234;
    cpu.HL_alt = 0x5678;
    cpu.IX = 0x9ABC;
    cpu.I = 0x55;
    cpu.int_state = IFF1 | IFF2 | IM2_BIT;
    key_matrix[3].store(0x00);
    key_event(87, 1);  // PC F11
    key_event(88, 1);  // PC F12
    run_machine();
    EXPECT_NE(output().find("PC=0066h"), std::string::npos);
    EXPECT_FALSE(request_posted(REQUEST_RESET | REQUEST_NMI));
    EXPECT_EQ(cpu.SP, 0xFFFE);
    EXPECT_EQ(mem_read(0xFFFF), 0x00);
    EXPECT_EQ(mem_read(0xFFFE), 0x10);
    EXPECT_EQ(cpu.PC, 0x0066);
    const struct {
        const char* name;
        int value, after_reset;
    } registers[] = {{"BC", cpu.BC, 0},   {"HL'", cpu.HL_alt, 0}, {"IX", cpu.IX, 0}, {"I", cpu.I, 0},
                     {"interrupt state", cpu.int_state, 0}, {"LMPR", lmpr, 0}, {"HMPR", hmpr, 2},
                     {"VMPR", vmpr, 0}};
    for (const auto& r : registers) EXPECT_EQ(r.value, r.after_reset) << r.name;
    for (int r = 0; r < KEY_ROWS; ++r) EXPECT_EQ(key_matrix[r].load(), 0xFF) << "row " << r;
}

// A reset does not touch the PC Shift state: the next key is still mapped as
// shifted, with the emulated SHIFT up.
TEST_F(FrameLoop, ResetWithShiftHeldKeepsShiftState) {
    key_event(0x2A, 1);
    machine_reset();
    EXPECT_EQ(shift_held, 1);
    EXPECT_EQ(key_matrix[0].load(), 0xFF);
    key_event(0x09, 1);  // PC 8 under Shift: PLUS
    EXPECT_EQ(key_matrix[4].load(), 0xBF);
    EXPECT_EQ(key_matrix[0].load(), 0xFF);
    output();
}

class SamfileLoad : public FrameLoop {
protected:
    void SetUp() override {
        FrameLoop::SetUp();
        if (IsSkipped()) return;
        cwd = std::filesystem::current_path();
        std::filesystem::current_path(dir.path);
        for (int p = 0; p < RAM_PAGES; ++p) std::memset(page_table[p]->data, 0xEE, PAGE_SIZE);
    }
    void TearDown() override {
        if (!cwd.empty()) std::filesystem::current_path(cwd);
        FrameLoop::TearDown();
    }
    void write_samfile(const std::string& bytes) {
        std::ofstream(dir.file("samfile"), std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    std::string load() {
        post_request(REQUEST_LOAD);
        frame_work();
        EXPECT_FALSE(request_posted(REQUEST_LOAD));
        return output();
    }
    test::TempDir dir;
    std::filesystem::path cwd;
};

TEST_F(SamfileLoad, SmallFileGoesToPageOne) {
    write_samfile("\x01\x02\x03");
    EXPECT_EQ(load(), "");
    EXPECT_EQ(page_table[1]->data[0], 0x01);
    EXPECT_EQ(page_table[1]->data[2], 0x03);
    EXPECT_EQ(page_table[1]->data[3], 0xEE);
    EXPECT_EQ(page_table[0]->data[0], 0xEE);
}

TEST_F(SamfileLoad, EmptyFileIsALoadingError) {
    write_samfile("");
    EXPECT_EQ(load(), "File loading error!\n");
    EXPECT_EQ(page_table[1]->data[0], 0xEE);
}

TEST_F(SamfileLoad, MissingFileLeavesMemoryAlone) {
    EXPECT_EQ(load(), "Can't open file!\n");
    for (int p = 0; p < RAM_PAGES; ++p)
        for (int i = 0; i < PAGE_SIZE; i += 511) ASSERT_EQ(page_table[p]->data[i], 0xEE) << p << ":" << i;
}

TEST_F(SamfileLoad, FileLongerThanPagesOneToThirtyOneWrapsToPageZero) {
    std::string bytes(31 * PAGE_SIZE + 1, '\0');
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i / PAGE_SIZE + 1);
    write_samfile(bytes);
    EXPECT_EQ(load(), "");
    EXPECT_EQ(page_table[1]->data[0], 1);
    EXPECT_EQ(page_table[31]->data[PAGE_SIZE - 1], 31);
    EXPECT_EQ(page_table[0]->data[0], 32) << "the last byte";
    EXPECT_EQ(page_table[0]->data[1], 0xEE);
}

// F1 and F11 in one frame: the reset at that frame, the load at the next.
TEST_F(SamfileLoad, ResetComesBeforeLoad) {
    write_samfile("\x42");
    post_request(REQUEST_RESET | REQUEST_LOAD);
    frame_work();
    EXPECT_EQ(machine_requests.load(), REQUEST_LOAD);
    EXPECT_EQ(page_table[1]->data[0], 0xEE);
    frame_work();
    EXPECT_FALSE(request_posted(REQUEST_LOAD));
    EXPECT_EQ(page_table[1]->data[0], 0x42);
    output();
}

}  // namespace
}  // namespace orvane
