// The children tests run: what they are given (arguments, environment,
// directory), what they leave (output, status, signal), and that none
// outlives its test, whether the test lets go of it or is itself killed.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "child_process.h"
#include "killed_copy.h"
#include "polling.h"
#include "test_support.h"

namespace orvane::test {
namespace {

using namespace std::chrono_literals;

// Gone, or dead and waiting for whoever adopted it to collect it.
bool process_gone(pid_t pid) {
    return poll_until(
        [&] {
            const std::string stat = read_file("/proc/" + std::to_string(pid) + "/stat");
            const size_t paren = stat.rfind(')');
            return kill(pid, 0) != 0 || (paren != std::string::npos && stat.compare(paren, 3, ") Z") == 0);
        },
        10s);
}

TEST(Child, RunsWithItsArgumentsEnvironmentAndDirectory) {
    TempDir dir;
    setenv("ORVANE_HARNESS_KEPT", "kept", 1);
    setenv("ORVANE_HARNESS_GONE", "here", 1);
    Child c;
    ChildSetup setup;
    setup.directory = dir.path;
    setup.environment = {"ORVANE_HARNESS_SET=new", "ORVANE_HARNESS_GONE"};
    ASSERT_TRUE(c.start("sh",
                        {"-c", "echo \"$0 $1 $ORVANE_HARNESS_SET $ORVANE_HARNESS_KEPT ${ORVANE_HARNESS_GONE-unset}\"; "
                               "pwd; echo to-stderr >&2; exit 3",
                         "first", "second"},
                        setup))
        << c.why_not();
    const Exit e = c.wait_exit(DEADLINE);
    unsetenv("ORVANE_HARNESS_KEPT");
    unsetenv("ORVANE_HARNESS_GONE");
    EXPECT_TRUE(e.with_status(3)) << describe(e);
    EXPECT_EQ(c.out(), "first second new kept unset\n" + dir.path + "\n");
    EXPECT_EQ(c.err(), "to-stderr\n");
    EXPECT_FALSE(c.running());
}

TEST(Child, AProgramThatIsNotThereIsNotStarted) {
    Child c;
    EXPECT_FALSE(c.start("orvane-harness-no-such-program"));
    EXPECT_NE(c.why_not().find("orvane-harness-no-such-program"), std::string::npos) << c.why_not();
    EXPECT_EQ(find_command("orvane-harness-no-such-program"), "");
    EXPECT_NE(find_command("sh"), "");
}

// Waiting past the deadline leaves the child running; stopping it ends it,
// and the end reads as the signal that did it.
TEST(Child, OutlivesADeadlineAndEndsWhenStopped) {
    Child c;
    ASSERT_TRUE(c.start("sleep", {"600"}));
    EXPECT_FALSE(c.wait_exit(50ms).ended);
    EXPECT_TRUE(c.running());
    const Exit e = c.stop(SIGTERM);
    EXPECT_TRUE(e.ended);
    EXPECT_EQ(e.signal, SIGTERM) << describe(e);
}

TEST(Child, LeftRunningIsKilledWithItsObject) {
    pid_t pid = -1;
    {
        Child c;
        ASSERT_TRUE(c.start("sleep", {"600"}));
        pid = c.pid();
    }
    EXPECT_TRUE(process_gone(pid));
}

// A test program killed outright takes its children with it.
TEST(Child, GoesWhenTheTestProgramIsKilled) {
    const std::string pid = started_by_a_killed_copy([] {
        // Kept, so that nothing but the copy's death can end the child.
        static Child c;
        return c.start("sleep", {"600"}) ? std::to_string(c.pid()) : std::string();
    });
    ASSERT_FALSE(pid.empty()) << "the copy could not start its child";
    EXPECT_TRUE(process_gone(static_cast<pid_t>(std::stol(pid))));
}

TEST(RunInChild, GivesTheResultAndTheOutputOfTheCopy) {
    const ChildRun r = run_in_child(
        [] {
            std::printf("out ");
            std::fflush(stdout);
            std::fprintf(stderr, "err");
            return 42;
        },
        false, 30);
    EXPECT_EQ(r.result, 42);
    EXPECT_EQ(r.output, "out err");
    EXPECT_FALSE(r.timed_out);
}

TEST(RunInChild, ACopyThatCrashesHasNoResult) {
    const ChildRun r = run_in_child(
        [] {
            raise(SIGKILL);
            return 0;
        },
        false, 30);
    EXPECT_EQ(r.result, -1);
    EXPECT_FALSE(r.timed_out);
}

}  // namespace
}  // namespace orvane::test
