// A quit (F10, the window's close button, SIGTERM) asked for while the
// machine waits in a HALT, with the timer's tick following it before the run
// loop has woken: the run ends all the same, instead of taking the tick's
// interrupt and waiting on as if nothing had been asked.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "sam/processor.h"
#include "sam/frame.h"
#include "sam/memory.h"
#include "test_support.h"

namespace orvane {
namespace {

using namespace std::chrono_literals;

TEST(QuitRequest, IsNotLostToATickThatFollowsIt) {
    test::fresh_machine();
    // EI; HALT; JR back to the EI. The frame interrupt's handler at 0038h is
    // EI; RET, so a run that misses the quit waits in the HALT for ever.
    test::poke(0x8000, {0xFB, 0x76, 0x18, 0xFC});
    test::poke(0x0038, {0xFB, 0xC9});
    for (int attempt = 0; attempt < 20; ++attempt) {
        cpu.PC = 0x8000;
        cpu.SP = 0xF000;
        cpu.int_state = IM1_BIT;
        std::atomic<bool> done{false};
        std::atomic<bool> rescued{false};
        std::thread other([&] {
            std::this_thread::sleep_for(20ms);  // the machine is in its HALT by now
            post_event(EVENT_QUIT);
            frame_tick();
            // A run that has not ended within seconds missed the quit: end it
            // by hand so the test fails instead of hanging.
            const auto deadline = std::chrono::steady_clock::now() + 5s;
            while (!done.load()) {
                if (std::chrono::steady_clock::now() > deadline) {
                    rescued.store(true);
                    frame_event.store(EVENT_QUIT);
                    frame_event.notify_all();
                }
                std::this_thread::sleep_for(1ms);
            }
        });
        z80_run();
        done.store(true);
        other.join();
        ASSERT_FALSE(rescued.load()) << "the quit was lost at attempt " << attempt;
    }
    test::release_machine();
}

}  // namespace
}  // namespace orvane
