// The X display going away under a running emulator (the server stopped or
// killed): the program says so on standard error and ends with its own
// status at once, whether the processor is busy or waiting in a HALT; it
// neither hangs nor reports the end as a normal quit.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <string>
#include <thread>

#include "host/display_loss.h"
#include "emulator_fixture.h"

namespace orvane {
namespace {

using namespace std::chrono_literals;

struct LossCase {
    const char* name;
    std::string rom;  // the start of ROM 0
    int signal;       // what stops the server
};

void PrintTo(const LossCase& c, std::ostream* os) { *os << c.name; }

class DisplayGoesAway : public test::EmulatorTest, public ::testing::WithParamInterface<LossCase> {};

TEST_P(DisplayGoesAway, ProgramSaysSoAndEnds) {
    ASSERT_TRUE(start(GetParam().rom));
    ASSERT_TRUE(test::wait_for_window(x.display(), program))
        << "no window; the program " << test::describe(program.wait_exit(0ms)) << "\n"
        << program.out() << program.err();
    // A few frames into the run.
    std::this_thread::sleep_for(200ms);
    x.stop(GetParam().signal);

    const test::Exit end = program.wait_exit(30s);
    ASSERT_TRUE(end.ended) << "the program was still running 30 s after its display went away";
    EXPECT_TRUE(end.with_status(DISPLAY_LOST_STATUS)) << test::describe(end);
    EXPECT_NE(program.err().find("orvane: lost the connection to the X display " + x.display() + "; stopping\n"),
              std::string::npos)
        << program.err();
}

INSTANTIATE_TEST_SUITE_P(
    Servers, DisplayGoesAway,
    ::testing::Values(
        // JR $: the processor never rests.
        LossCase{"busy_processor_server_stopped", std::string("\xF3\x18\xFE", 3), SIGTERM},
        // EI; HALT; JR back: the processor waits for each frame.
        LossCase{"halted_processor_server_killed", std::string("\xFB\x76\x18\xFD", 4), SIGKILL}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace orvane
