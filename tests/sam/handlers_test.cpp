// The two asynchronous inputs as start-up installs them: the 50 Hz tick and
// the keyboard capture, and the desktop's ways of asking the program to end.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <functional>
#include <string>
#include <thread>

#include "display_fixture.h"
#include "host/keycapture.h"
#include "host/session.h"
#include "polling.h"
#include "sam/frame.h"
#include "sam/keyboard.h"
#include "sam/shell.h"
#include "x_client.h"

namespace orvane {
namespace {

using namespace std::chrono;

bool eventually(const std::function<bool()>& condition) {
    return test::poll_until(condition, test::DEADLINE, milliseconds(2));
}

bool handler_is_default(int signal) {
    struct sigaction now {};
    sigaction(signal, nullptr, &now);
    return now.sa_handler == SIG_DFL;
}

class Handlers : public test::DisplayTest {
protected:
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
    test::XClient x;
    ASSERT_TRUE(x.open());
    unsigned long window = 0;
    ASSERT_TRUE(eventually([&] { return (window = x.find_window("Orvane")) != 0; })) << "the program's window";
    install_quit_requests();
    frame_event.store(EVENT_NONE);
    x.request_close(window);
    EXPECT_TRUE(eventually([] { return frame_event.load() == EVENT_QUIT; }));
    remove_quit_requests();
}

}  // namespace
}  // namespace orvane
