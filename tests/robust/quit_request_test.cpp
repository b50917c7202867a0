// A quit (F10, the window's close button, SIGTERM) asked for from another
// thread while the machine runs at its own speed, waiting in a HALT between
// its interrupts, together with other requests of the same frame: the run
// ends all the same, at the next frame boundary.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "host/pacing.h"
#include "sam/frame.h"
#include "sam/memory.h"
#include "sam/processor.h"
#include "test_support.h"

namespace orvane {
namespace {

using namespace std::chrono_literals;

TEST(QuitRequest, IsNotLostAmongTheRequestsOfItsFrame) {
    test::fresh_machine();
    set_speed(Speed::real);
    // EI; HALT; JR back to the EI. The frame interrupt's handler at 0038h is
    // EI; RET, and the NMI's at 0066h RETN, so a run that misses the quit
    // goes on for ever.
    test::poke(0x8000, {0xFB, 0x76, 0x18, 0xFC});
    test::poke(0x0038, {0xFB, 0xC9});
    test::poke(0x0066, {0xED, 0x45});
    for (int attempt = 0; attempt < 20; ++attempt) {
        cpu.PC = 0x8000;
        cpu.SP = 0xF000;
        cpu.int_state = IM1_BIT;
        machine_requests.store(0);
        std::atomic<bool> done{false};
        std::atomic<bool> rescued{false};
        std::thread other([&] {
            post_request(REQUEST_NMI);
            post_request(REQUEST_QUIT);
            post_request(REQUEST_NMI);
            // A run that has not ended within seconds missed the quit: ask
            // again so the test fails instead of hanging.
            const auto deadline = std::chrono::steady_clock::now() + 5s;
            while (!done.load()) {
                if (std::chrono::steady_clock::now() > deadline && !rescued.exchange(true))
                    post_request(REQUEST_QUIT);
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
