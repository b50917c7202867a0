#include "x_server.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>

namespace orvane::test {

namespace {

// A loaded machine may take a while to bring a server up.
constexpr auto START_DEADLINE = std::chrono::seconds(60);

}  // namespace

bool XServer::start(const std::string& geometry) {
    stop();
    display_.clear();
    why_not_.clear();
    if (!have_command("Xvfb")) {
        why_not_ = "Xvfb is not installed";
        return false;
    }
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        why_not_ = "no pipe for the display number";
        return false;
    }
    ChildSetup setup;
    setup.keep_fd = fds[1];
    // The server removes its lock file when it is asked to stop.
    setup.death_signal = SIGTERM;
    // -noreset: a server resets when its last client leaves and drops every
    // connection still in its set-up, so a program that connects while a
    // test's own short connection (a poll for its window) closes would find
    // no display.
    const bool started = server_.start(
        "Xvfb", {"-displayfd", std::to_string(fds[1]), "-noreset", "-screen", "0", geometry, "-nolisten", "tcp"}, setup);
    close(fds[1]);
    if (!started) {
        close(fds[0]);
        why_not_ = server_.why_not();
        return false;
    }
    // The number comes once the server takes connections; the pipe ends
    // without one when the server gives up.
    std::string number;
    const auto end = std::chrono::steady_clock::now() + START_DEADLINE;
    pollfd p{fds[0], POLLIN, 0};
    while (number.find('\n') == std::string::npos) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
        char buf[16];
        const ssize_t n = read(fds[0], buf, sizeof buf);
        if (n <= 0) break;
        number.append(buf, static_cast<size_t>(n));
    }
    close(fds[0]);
    if (number.find('\n') == std::string::npos) {
        server_.stop(SIGKILL);
        why_not_ = "Xvfb did not start: " + server_.err();
        return false;
    }
    number.pop_back();
    display_ = ":" + number;
    return true;
}

void XServer::stop(int signal_number) { server_.stop(signal_number); }

bool session_x_server(std::string* why_not) {
    // Destroyed at exit after the exit hooks of anything started later (the
    // Allegro of a test program among them), which may still talk to it.
    static XServer server;
    static const bool started = [] {
        if (!server.start("1280x1024x24")) return false;
        setenv("DISPLAY", server.display().c_str(), 1);
        return true;
    }();
    if (!started && why_not) *why_not = server.why_not();
    return started;
}

}  // namespace orvane::test
