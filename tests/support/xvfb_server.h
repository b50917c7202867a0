// A private X server for tests: Xvfb on a display it picks itself
// (-displayfd), so tests never type into the desktop of whoever runs them and
// never race each other for a display number.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace orvane::test {

inline bool xvfb_installed() { return std::system("command -v Xvfb >/dev/null 2>&1") == 0; }

struct XvfbServer {
    pid_t pid = -1;
    std::string display;  // ":N" once started

    // Starts the server with one screen of the given geometry and waits (up
    // to 30 s) until it takes connections.
    bool start(const char* geometry = "640x480x24") {
        int fds[2];
        if (pipe(fds) != 0) return false;
        pid = fork();
        if (pid < 0) {
            close(fds[0]);
            close(fds[1]);
            return false;
        }
        if (pid == 0) {
            close(fds[0]);
            const int null = open("/dev/null", O_WRONLY);
            if (null >= 0) {
                dup2(null, STDOUT_FILENO);
                dup2(null, STDERR_FILENO);
            }
            const std::string fd = std::to_string(fds[1]);
            // Without -noreset the server resets whenever its last client
            // leaves, and drops every connection still in its set-up: a
            // program that connects while a test's own short connection (a
            // poll for its window) closes would find no display.
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-noreset", "-screen", "0", geometry, "-nolisten", "tcp",
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        // Xvfb writes its display number once it takes connections.
        std::string number;
        pollfd p{fds[0], POLLIN, 0};
        while (number.find('\n') == std::string::npos && poll(&p, 1, 30000) > 0) {
            char buf[16];
            const ssize_t n = read(fds[0], buf, sizeof buf);
            if (n <= 0) break;
            number.append(buf, static_cast<size_t>(n));
        }
        close(fds[0]);
        if (number.find('\n') == std::string::npos) {
            stop(SIGKILL);
            return false;
        }
        number.pop_back();
        display = ":" + number;
        return true;
    }

    void stop(int signal_number = SIGTERM) {
        if (pid <= 0) return;
        kill(pid, signal_number);
        waitpid(pid, nullptr, 0);
        pid = -1;
    }
};

}  // namespace orvane::test
