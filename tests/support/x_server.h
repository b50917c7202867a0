// The one way tests get an X server: a private Xvfb on a display number it
// picks itself (-displayfd), so that keys typed by a test never reach the
// desktop of whoever runs it and parallel tests never race for a number.
//
// A server ends with its object, with the test program's exit, and with a
// test program that crashes or is killed (the server gets the parent-death
// signal). That signal follows the thread that started the server, so a
// server outlives only the thread it was started on: start it on the main
// thread.
#pragma once

#include <csignal>
#include <string>

#include "child_process.h"

namespace orvane::test {

class XServer {
public:
    ~XServer() { stop(); }

    // Starts Xvfb with one screen of the given geometry and waits until it
    // takes connections. False, with the reason in why_not(), when Xvfb is
    // missing or does not come up.
    bool start(const std::string& geometry = "640x480x24");
    // Stops the server with the signal and waits for it. One killed before
    // it could tidy up leaves its socket file behind; the next Xvfb to pick
    // that number (free, since no one listens on it) replaces the file.
    void stop(int signal_number = SIGTERM);

    bool running() { return server_.running(); }
    const std::string& display() const { return display_; }  // ":N"
    const std::string& why_not() const { return why_not_; }

private:
    Child server_;
    std::string display_;
    std::string why_not_;
};

// One server for the whole test program, large enough for the emulator's
// window at scale 3, started at the first call and stopped at exit; DISPLAY
// names it from then on. False, with the reason, when there is none.
bool session_x_server(std::string* why_not = nullptr);

}  // namespace orvane::test
