// Helpers for the fault tests: a private X server that a test may kill, the
// real program as a child process, and code run without root's right to
// read and write every file.
#pragma once

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "xvfb_server.h"

namespace orvane::test {

inline std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void write_file(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline bool have_command(const char* name) {
    return std::system(("command -v " + std::string(name) + " >/dev/null 2>&1").c_str()) == 0;
}

// Waits for a child to end, at most `seconds`. Returns the raw wait status,
// or -1 when the child was still running (it is then killed and reaped).
inline int wait_for_exit(pid_t pid, double seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    int status = 0;
    while (std::chrono::steady_clock::now() < deadline) {
        pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid) return status;
        if (r < 0) return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return -1;
}

// An X server of the test's own, which the test may stop whenever it likes.
struct PrivateX : XvfbServer {
    ~PrivateX() { stop(); }
};

// The program started in `dir` with extra environment settings; its
// standard output and error go to files in `dir`.
inline pid_t start_program(const std::string& program, const std::string& dir,
                           const std::vector<std::pair<std::string, std::string>>& env) {
    pid_t pid = fork();
    if (pid != 0) return pid;
    if (chdir(dir.c_str()) != 0) _exit(126);
    // Silent unless the test says otherwise.
    setenv("ORVANE_SOUND", "off", 1);
    for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
    int out = open("stdout.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err = open("stderr.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out < 0 || err < 0) _exit(126);
    dup2(out, STDOUT_FILENO);
    dup2(err, STDERR_FILENO);
    int null = open("/dev/null", O_RDONLY);
    if (null >= 0) dup2(null, STDIN_FILENO);
    execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    _exit(127);
}

// What `body` printed and returned, run in a child process, by default one
// that holds no more rights than an ordinary user: as root the child becomes
// "nobody" first, since root reads and writes files whatever their
// permissions. A child still running after `seconds` is killed.
struct ChildRun {
    int result = -1;         // body's result, or -1 when the child failed
    bool dropped = true;     // false: the rights could not be given up
    bool timed_out = false;  // the child hung and was killed
    std::string output;      // standard output and error together
};
using Unprivileged = ChildRun;

constexpr int CANNOT_DROP = 125;

inline ChildRun run_in_child(const std::function<int()>& body, bool drop_rights, double seconds) {
    ChildRun r;
    int fds[2];
    if (pipe(fds) != 0) return r;
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        dup2(fds[1], STDOUT_FILENO);
        dup2(fds[1], STDERR_FILENO);
        if (drop_rights && geteuid() == 0) {
            const uid_t nobody = 65534;
            if (setgroups(0, nullptr) != 0 || setresgid(nobody, nobody, nobody) != 0 ||
                setresuid(nobody, nobody, nobody) != 0)
                _exit(CANNOT_DROP);
        }
        int value = body();
        std::fflush(nullptr);
        _exit(value & 0x7F);
    }
    close(fds[1]);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    pollfd p{fds[0], POLLIN, 0};
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            r.timed_out = true;
            break;
        }
        if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
        char buf[4096];
        ssize_t n = read(fds[0], buf, sizeof buf);
        if (n <= 0) break;
        r.output.append(buf, static_cast<size_t>(n));
    }
    close(fds[0]);
    if (r.timed_out) kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!r.timed_out && WIFEXITED(status)) {
        r.result = WEXITSTATUS(status);
        if (r.result == CANNOT_DROP && drop_rights) {
            r.dropped = false;
            r.result = -1;
        }
    }
    return r;
}

inline ChildRun run_unprivileged(const std::function<int()>& body) { return run_in_child(body, true, 60); }

// Opens a temporary directory to the unprivileged child: mkdtemp makes it
// private to its owner.
inline void open_to_everyone(const std::string& dir) { chmod(dir.c_str(), 0755); }

}  // namespace orvane::test
