// The pace of the frames: the deadlines as numbers, the chosen speed, F4, and
// the machine's own frames against the host's clock at real speed, set
// against the same frames at max speed in the same test so a slow machine
// only makes the bound wider.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "host/pacing.h"
#include "host/window_face.h"
#include "sam/face.h"
#include "sam/events.h"
#include "sam/frame.h"
#include "sam/interrupts.h"
#include "sam/keyboard.h"
#include "sam/memory.h"
#include "sam/processor.h"
#include "sam/settings.h"
#include "child_process.h"
#include "test_support.h"

namespace orvane {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int64_t F = FRAME_NANOSECONDS;

// The deadline is the end of the frame just run.
TEST(Pace, SleepsToTheDeadlineCatchesUpALittleAndGivesUpMore) {
    struct Case {
        const char* name;
        int64_t now;  // against a deadline of 1,000 frames
        int64_t sleep_until, next;
    } cases[] = {
        {"early", 1000 * F - 5000000, 1000 * F, 1001 * F},
        {"on time", 1000 * F, 1000 * F, 1001 * F},
        {"half a frame late: the next frame at once", 1000 * F + F / 2, 1000 * F, 1001 * F},
        {"a frame late: still caught up", 1001 * F, 1000 * F, 1001 * F},
        {"three frames late: the time is given up", 1003 * F, 1003 * F, 1004 * F},
    };
    for (const Case& c : cases) {
        const PaceStep s = pace_step(1000 * F, c.now);
        EXPECT_EQ(s.sleep_until, c.sleep_until) << c.name;
        EXPECT_EQ(s.next_deadline, c.next) << c.name;
    }
}

// The run's first speed is the one its settings chose (--speed or
// ORVANE_SPEED; the command line's tests take the words apart); a start
// after that keeps the speed F4 left. Each in a copy of the test program of
// its own, since the settings are taken once a process.
TEST(Pace, TheSettingsChooseTheFirstSpeedAndF4TheLaterOnes) {
    for (const bool max : {false, true}) {
        const Speed chosen = max ? Speed::max : Speed::real, other = max ? Speed::real : Speed::max;
        const test::ChildRun r = test::run_in_child(
            [&] {
                settings.max_speed = max;
                pacing_start();
                if (current_speed() != chosen) return 1;
                set_speed(other);
                pacing_start();
                return current_speed() == other ? 0 : 2;
            },
            false, 30);
        EXPECT_EQ(r.result, 0) << (max ? "max" : "real");
        EXPECT_EQ(r.output, "");
    }
}

// F4 on the keyboard thread's side, taken at the next frame boundary: the
// speed switches each time, with its notice.
TEST(Pace, F4SwitchesTheSpeedAtTheNextFrameWithANotice) {
    use_window_face();
    test::fresh_machine();
    set_speed(Speed::real);
    machine_requests.store(0);
    for (Speed want : {Speed::max, Speed::real}) {
        key_event(0x3E, 1);  // PC F4
        key_event(0x3E, 0);
        EXPECT_NE(current_speed(), want) << "not before the boundary";
        ::testing::internal::CaptureStderr();
        ASSERT_TRUE(frame_work());
        face.pace_frame();
        EXPECT_EQ(::testing::internal::GetCapturedStderr(),
                  want == Speed::max ? "orvane: max speed (F4 for real speed)\n"
                                     : "orvane: real speed (F4 for max speed)\n");
        EXPECT_EQ(current_speed(), want);
    }
    test::release_machine();
}

// The machine's frames, HALTing between frame interrupts, until the 50th
// interrupt's handler stops it (DI; HALT, whose quit is taken at the end of
// that frame): host seconds from the start to the end of the run.
double seconds_for_50_frames(Speed speed) {
    use_window_face();
    test::fresh_machine();
    interrupts_reset();
    keyboard_clear();
    machine_requests.store(0);
    cpu.tstates = 0;
    cpu.SP = 0xF000;
    cpu.PC = 0x8000;
    cpu.int_state = IFF1 | IM1_BIT;
    test::poke(0x8000, {0x76, 0x18, 0xFD});  // HALT; JR back
    // INC (IX+0); LD A,(IX+0); CP 50; JR Z,stop; EI; RET; stop: DI; HALT
    test::poke(0x0038, {0xDD, 0x34, 0x00, 0xDD, 0x7E, 0x00, 0xFE, 50, 0x28, 0x02, 0xFB, 0xC9, 0xF3, 0x76});
    cpu.IX = 0x9000;
    set_speed(speed);
    ::testing::internal::CaptureStdout();
    const auto start = Clock::now();
    z80_run();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(mem_read(0x9000), 50);
    EXPECT_NE(out.find("CPU HALTed and stuck"), std::string::npos) << out;
    // The stuck HALT passes the rest of the 50th frame, in 4 T-state steps.
    EXPECT_GT(cpu.tstates, 49 * T_STATES_PER_FRAME + FRAME_INTERRUPT_AT);
    EXPECT_LT(cpu.tstates, 50 * T_STATES_PER_FRAME + 4);
    test::release_machine();
    return seconds;
}

// At real speed the 49 frames before the last take their 19.968 ms each of
// the host's clock, never less; more only by what the same frames cost at
// max speed and the host's lateness in waking.
TEST(Pace, FiftyFramesTakeAboutOneSecondAtRealSpeed) {
    const double work = seconds_for_50_frames(Speed::max);
    const double paced = seconds_for_50_frames(Speed::real);
    const double frames = 49 * static_cast<double>(F) / 1e9;
    EXPECT_GE(paced, frames);
    EXPECT_LE(paced, frames + work + 0.5) << "the same frames took " << work << " s at max speed";
}

}  // namespace
}  // namespace orvane
