// A private X server for the tests that need the program's window (a machine
// reset sets the graphics mode again; Allegro's keyboard needs its window).
// Started once per test process, when DISPLAY is not set, and stopped at exit
// after Allegro has let go of it.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace orvane::test {

inline pid_t xvfb_pid = -1;

inline void stop_xvfb() {
    if (xvfb_pid <= 0) return;
    kill(xvfb_pid, SIGTERM);
    waitpid(xvfb_pid, nullptr, 0);
    xvfb_pid = -1;
}

// True when a display is available, starting Xvfb if need be.
inline bool ensure_display() {
    static int state = 0;  // 0 not tried, 1 available, -1 not available
    if (state != 0) return state > 0;
    state = -1;
    const char* current = std::getenv("DISPLAY");
    if (current && *current) {
        state = 1;
        return true;
    }
    if (std::system("command -v Xvfb >/dev/null 2>&1") != 0) return false;
    int fds[2];
    if (pipe(fds) != 0) return false;
    pid_t pid = fork();
    if (pid < 0) return false;
    if (pid == 0) {
        close(fds[0]);
        int null = open("/dev/null", O_WRONLY);
        if (null >= 0) {
            dup2(null, STDOUT_FILENO);
            dup2(null, STDERR_FILENO);
        }
        std::string fd = std::to_string(fds[1]);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "640x480x24", "-nolisten", "tcp",
               static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    xvfb_pid = pid;
    std::atexit(stop_xvfb);
    // Xvfb writes its display number once it accepts connections.
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    while (number.find('\n') == std::string::npos && poll(&p, 1, 30000) > 0) {
        char buf[16];
        ssize_t n = read(fds[0], buf, sizeof buf);
        if (n <= 0) break;
        number.append(buf, static_cast<size_t>(n));
    }
    close(fds[0]);
    if (number.empty() || number.find('\n') == std::string::npos) {
        stop_xvfb();
        return false;
    }
    number.pop_back();
    setenv("DISPLAY", (":" + number).c_str(), 1);
    state = 1;
    return true;
}

}  // namespace orvane::test
