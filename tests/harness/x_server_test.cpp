// The tests' private X server: it takes connections once started, and it is
// gone when stopped, when its object goes, and when the test program that
// started it is killed.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>

#include <chrono>
#include <string>

#include "child_process.h"
#include "killed_copy.h"
#include "polling.h"
#include "test_support.h"
#include "x_client.h"
#include "x_server.h"

namespace orvane::test {
namespace {

using namespace std::chrono_literals;

bool takes_connections(const std::string& display) {
    XClient x;
    return x.open(display);
}

bool display_gone(const std::string& display) {
    return poll_until([&] { return !takes_connections(display); }, 20s);
}

class PrivateServer : public ::testing::Test {
protected:
    void SetUp() override {
        if (!have_command("Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
    }
};

TEST_F(PrivateServer, TakesConnectionsUntilStopped) {
    XServer x;
    ASSERT_TRUE(x.start()) << x.why_not();
    ASSERT_EQ(x.display().rfind(':', 0), 0u) << x.display();
    EXPECT_TRUE(takes_connections(x.display()));
    x.stop(SIGKILL);
    EXPECT_FALSE(x.running());
    EXPECT_TRUE(display_gone(x.display()));
}

TEST_F(PrivateServer, GoesWithItsObject) {
    std::string display;
    {
        XServer x;
        ASSERT_TRUE(x.start()) << x.why_not();
        display = x.display();
    }
    EXPECT_TRUE(display_gone(display));
}

// Two servers started side by side get numbers of their own.
TEST_F(PrivateServer, ServersSideBySideHaveTheirOwnDisplays) {
    XServer a, b;
    ASSERT_TRUE(a.start()) << a.why_not();
    ASSERT_TRUE(b.start()) << b.why_not();
    EXPECT_NE(a.display(), b.display());
    EXPECT_TRUE(takes_connections(a.display()));
    EXPECT_TRUE(takes_connections(b.display()));
}

// A test program killed outright takes its server with it.
TEST_F(PrivateServer, GoesWhenTheTestProgramIsKilled) {
    const std::string display = started_by_a_killed_copy([] {
        // Kept, so that nothing but the copy's death can end the server.
        static XServer x;
        return x.start() ? x.display() : std::string();
    });
    ASSERT_FALSE(display.empty()) << "the copy could not start its server";
    EXPECT_TRUE(display_gone(display));
}

// A client still setting up its connection (a program starting) is not
// dropped when the last client that is through its set-up leaves (a test's
// poll for a window): the server does not reset then.
TEST_F(PrivateServer, AClientLeavingDoesNotDropOneThatIsConnecting) {
    XServer x;
    ASSERT_TRUE(x.start()) << x.why_not();
    const int slow = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(slow, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string name = "/tmp/.X11-unix/X" + x.display().substr(1);
    std::memcpy(address.sun_path + 1, name.data(), name.size());  // the abstract socket
    ASSERT_EQ(connect(slow, reinterpret_cast<sockaddr*>(&address),
                      static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size())),
              0);
    EXPECT_TRUE(takes_connections(x.display()));
    // A connection after that one is taken once any reset is over.
    EXPECT_TRUE(takes_connections(x.display()));
    // The set-up: little-endian, protocol 11.0, no authorisation.
    const unsigned char setup[12] = {'l', 0, 11, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(send(slow, setup, sizeof setup, MSG_NOSIGNAL), static_cast<ssize_t>(sizeof setup));
    unsigned char reply = 0xFF;
    EXPECT_EQ(recv(slow, &reply, 1, 0), 1) << "the server dropped the connection";
    EXPECT_EQ(reply, 1) << "the set-up succeeds";
    close(slow);
}

}  // namespace
}  // namespace orvane::test
