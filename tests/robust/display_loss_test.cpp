// The X display going away under a running emulator (the server stopped or
// killed): the program says so on standard error and ends with its own
// status at once, whether the processor is busy or waiting in a HALT; it
// neither hangs nor reports the end as a normal quit.
#include <gtest/gtest.h>
// After gtest: Xlib's macros (None, Bool, Status) would clash with its names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <csignal>
#include <string>
#include <thread>

#include "host/display_loss.h"
#include "robust_support.h"
#include "test_support.h"

namespace orvane {
namespace {

using namespace std::chrono_literals;

bool has_window_named(Display* d, Window w, const char* name) {
    char* title = nullptr;
    if (XFetchName(d, w, &title) && title) {
        const bool match = std::string(title) == name;
        XFree(title);
        if (match) return true;
    }
    Window root, parent, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(d, w, &root, &parent, &children, &count)) return false;
    bool found = false;
    for (unsigned i = 0; i < count && !found; ++i) found = has_window_named(d, children[i], name);
    if (children) XFree(children);
    return found;
}

// Polls the server until the program's window is there. The connection is
// closed again before the test stops the server.
bool window_appears(const std::string& display, pid_t program, double seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
        if (waitpid(program, nullptr, WNOHANG) == program) return false;
        if (Display* d = XOpenDisplay(display.c_str())) {
            const bool found = has_window_named(d, DefaultRootWindow(d), "Orvane");
            XCloseDisplay(d);
            if (found) return true;
        }
        std::this_thread::sleep_for(50ms);
    }
    return false;
}

struct LossCase {
    const char* name;
    std::string rom;  // the start of ROM 0
    int signal;       // what stops the server
};

class DisplayGoesAway : public ::testing::TestWithParam<LossCase> {};

TEST_P(DisplayGoesAway, ProgramSaysSoAndEnds) {
    if (!test::have_command("Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
    test::PrivateX x;
    ASSERT_TRUE(x.start()) << "Xvfb did not start";
    test::TempDir dir;
    std::string rom = GetParam().rom;
    rom.resize(16384, '\0');
    test::write_file(dir.file("sam_rom0.rom"), rom);
    test::write_file(dir.file("sam_rom1.rom"), std::string(16384, '\0'));
    const pid_t pid =
        test::start_program(std::string(ORVANE_BINARY_DIR) + "/orvane", dir.path, {{"DISPLAY", x.display}});
    ASSERT_GT(pid, 0);
    if (!window_appears(x.display, pid, 60)) {
        kill(pid, SIGKILL);
        test::wait_for_exit(pid, 10);
        FAIL() << "no window: " << test::read_file(dir.file("stderr.txt"));
    }
    // A few frames into the run.
    std::this_thread::sleep_for(200ms);
    x.stop(GetParam().signal);

    const int status = test::wait_for_exit(pid, 30);
    ASSERT_NE(status, -1) << "the program was still running 30 s after its display went away";
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), DISPLAY_LOST_STATUS);
    const std::string err = test::read_file(dir.file("stderr.txt"));
    EXPECT_NE(err.find("orvane: lost the connection to the X display " + x.display + "; stopping\n"),
              std::string::npos)
        << err;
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
