// The asynchronous inputs as start-up installs them: the keyboard capture
// and the desktop's ways of asking the program to end. (Frames come from
// the processor's clock, not from a host timer.)
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <functional>
#include <string>

#include "display_fixture.h"
#include "host/keycapture.h"
#include "host/session.h"
#include "polling.h"
#include "sam/frame.h"
#include "sam/keyboard.h"
#include "host/window_face.h"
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
        machine_requests.store(0);
    }
};

TEST_F(Handlers, InstallStartsKeyboardOnceAndRemoveStopsIt) {
    install_handlers();
    install_handlers();  // a second call changes nothing
    EXPECT_EQ(handlers_installed, 1);
    EXPECT_EQ(keyboard_installed, 1);
    EXPECT_EQ(key_callback, key_event);
    EXPECT_FALSE(handler_is_default(SIGTERM));

    remove_handlers();
    EXPECT_EQ(handlers_installed, 0);
    EXPECT_EQ(keyboard_installed, 0);
    EXPECT_TRUE(handler_is_default(SIGINT));
    EXPECT_TRUE(handler_is_default(SIGTERM));
}

TEST_F(Handlers, InterruptAndTerminateSignalsAskToQuit) {
    install_quit_requests();
    for (int signal : {SIGINT, SIGTERM}) {
        machine_requests.store(0);
        std::raise(signal);
        EXPECT_EQ(machine_requests.load(), REQUEST_QUIT) << signal;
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
    machine_requests.store(0);
    x.request_close(window);
    EXPECT_TRUE(eventually([] { return request_posted(REQUEST_QUIT); }));
    remove_quit_requests();
}

}  // namespace
}  // namespace orvane
