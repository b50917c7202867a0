// The two asynchronous inputs as start-up installs them: the 50 Hz tick and
// the keyboard capture, and the desktop's ways of asking the program to end.
#include <gtest/gtest.h>
#include <X11/Xlib.h>
#include <dlfcn.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "host/session.h"
#include "sam/frame.h"
#include "sam/keyboard.h"
#include "sam/keycapture.h"
#include "sam/shell.h"
#include "video/screen.h"
#include "xvfb_display.h"

namespace orvane {
namespace {

using namespace std::chrono;

template <typename Condition>
bool eventually(Condition condition) {
    const auto deadline = steady_clock::now() + seconds(10);
    while (!condition()) {
        if (steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(milliseconds(2));
    }
    return true;
}

bool handler_is_default(int signal) {
    struct sigaction now {};
    sigaction(signal, nullptr, &now);
    return now.sa_handler == SIG_DFL;
}

class Handlers : public ::testing::Test {
protected:
    void SetUp() override {
        if (!test::ensure_display()) GTEST_SKIP() << "no display and no Xvfb to start one";
        display_init();
    }
    void TearDown() override {
        remove_handlers();
        frame_event.store(EVENT_NONE);
    }
};

TEST_F(Handlers, InstallStartsTickAndKeyboardOnceAndRemoveStopsThem) {
    install_handlers();
    install_handlers();  // a second call changes nothing
    EXPECT_EQ(handlers_installed, 1);
    EXPECT_EQ(keyboard_installed, 1);
    EXPECT_EQ(key_callback, key_event);

    status_low.store(0);
    frame_event.store(EVENT_NONE);
    EXPECT_TRUE(eventually([] { return frame_event.load() == EVENT_FRAME; })) << "the tick arrives";
    EXPECT_EQ(status_low.load(), 0x17);
    // The tick goes on: it is taken again after the loop has cleared it.
    frame_event.store(EVENT_NONE);
    EXPECT_TRUE(eventually([] { return frame_event.load() == EVENT_FRAME; }));

    remove_handlers();
    EXPECT_EQ(handlers_installed, 0);
    EXPECT_EQ(keyboard_installed, 0);
    EXPECT_TRUE(handler_is_default(SIGINT));
    EXPECT_TRUE(handler_is_default(SIGTERM));
    frame_event.store(EVENT_NONE);
    // Five ticks' time without a tick.
    std::this_thread::sleep_for(milliseconds(100));
    EXPECT_EQ(frame_event.load(), EVENT_NONE) << "no tick after removal";
}

TEST_F(Handlers, InterruptAndTerminateSignalsAskToQuit) {
    install_quit_requests();
    for (int signal : {SIGINT, SIGTERM}) {
        frame_event.store(EVENT_NONE);
        std::raise(signal);
        EXPECT_EQ(frame_event.load(), EVENT_QUIT) << signal;
    }
    remove_quit_requests();
    EXPECT_TRUE(handler_is_default(SIGINT));
    EXPECT_TRUE(handler_is_default(SIGTERM));
}

// The window manager's close request (WM_DELETE_WINDOW), sent to the
// program's window by hand since the test display has no window manager.
TEST_F(Handlers, CloseButtonAsksToQuit) {
    std::FILE* p = popen("xdotool search --sync --name '^Orvane$' 2>/dev/null", "r");
    ASSERT_NE(p, nullptr);
    unsigned long window = 0;
    int found = std::fscanf(p, "%lu", &window);
    pclose(p);
    if (found != 1) GTEST_SKIP() << "xdotool could not find the window";

    void* x11 = dlopen("libX11.so.6", RTLD_NOW);
    if (!x11) GTEST_SKIP() << "libX11 cannot be loaded";
    // Loaded at run time: the test programs are not linked with Xlib.
    auto open_display = reinterpret_cast<decltype(&XOpenDisplay)>(dlsym(x11, "XOpenDisplay"));
    auto intern_atom = reinterpret_cast<decltype(&XInternAtom)>(dlsym(x11, "XInternAtom"));
    auto send_event = reinterpret_cast<decltype(&XSendEvent)>(dlsym(x11, "XSendEvent"));
    auto flush = reinterpret_cast<decltype(&XFlush)>(dlsym(x11, "XFlush"));
    auto close_display = reinterpret_cast<decltype(&XCloseDisplay)>(dlsym(x11, "XCloseDisplay"));
    ASSERT_TRUE(open_display && intern_atom && send_event && flush && close_display);

    install_quit_requests();
    frame_event.store(EVENT_NONE);
    Display* display = open_display(nullptr);
    ASSERT_NE(display, nullptr);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.display = display;
    event.xclient.window = window;
    event.xclient.message_type = intern_atom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(intern_atom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    send_event(display, window, False, NoEventMask, &event);
    flush(display);
    EXPECT_TRUE(eventually([] { return frame_event.load() == EVENT_QUIT; }));
    close_display(display);
    dlclose(x11);
    remove_quit_requests();
}

}  // namespace
}  // namespace orvane
