// Programs and code that tests run in a process of their own: the one place
// in the tests that forks and execs. A child never outlives the test program
// (it gets the parent-death signal, which follows the thread that started
// it: start children on the test's own thread), and one left running when
// its object goes is killed and reaped.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <csignal>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace orvane::test {

struct TempDir;

// The full path of a command found on PATH, or "" when there is none.
std::string find_command(const std::string& name);
inline bool have_command(const std::string& name) { return !find_command(name).empty(); }

// How a child ended, or that it had not ended by the deadline.
struct Exit {
    bool ended = false;
    int code = -1;   // the exit status, when it exited
    int signal = 0;  // the signal that ended it, or 0
    bool with_status(int status) const { return ended && signal == 0 && code == status; }
};
std::string describe(const Exit& exit);

struct ChildSetup {
    std::string directory;                 // where it runs; empty: where the test runs
    std::vector<std::string> environment;  // "NAME=value" sets NAME, "NAME" alone unsets it
    int keep_fd = -1;                      // a descriptor the child inherits (all others are closed on exec)
    int death_signal = SIGKILL;            // what the child gets when the test program ends
};

class Child {
public:
    Child();
    ~Child();
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    // Starts `program` (a path, or a command found on PATH) with the
    // arguments; its standard input is /dev/null, its standard output and
    // error go to files of the child's own (out(), err()). False, with the
    // reason in why_not(), when it cannot be started.
    bool start(const std::string& program, const std::vector<std::string>& arguments = {},
               const ChildSetup& setup = {});

    // Starts a forked copy of the test program that runs `body` and ends
    // with its result (0-127); its output goes to the child's files too.
    bool start_copy(const std::function<int()>& body);

    bool running();  // false once it has ended; it is reaped then
    // Waits at most `deadline` for the end; a child still running is left
    // running (Exit::ended is false).
    Exit wait_exit(std::chrono::milliseconds deadline);
    // Sends the signal and waits for the end; after `deadline` the child is
    // killed outright.
    Exit stop(int signal_number = SIGTERM, std::chrono::milliseconds deadline = std::chrono::seconds(10));
    void send(int signal_number);

    pid_t pid() const { return pid_; }
    const std::string& why_not() const { return why_not_; }
    std::string out() const;  // all it has written to standard output so far
    std::string err() const;  // and to standard error

private:
    bool reap(bool block);
    // The child's standard input, output and error, opened for the fork.
    bool open_files(int (&fds)[3]);

    pid_t pid_ = -1;
    Exit exit_;
    std::string why_not_;
    std::unique_ptr<TempDir> output_;
};

// What `body` returned and printed when run in a forked copy of the test
// program, so that a crash, a hang or an exit stays in the copy. With
// `drop_rights`, the copy first gives up root's right to read and write any
// file (it becomes "nobody"). A copy still running after `seconds` is killed.
struct ChildRun {
    int result = -1;         // body's result (0-127), or -1 when the copy failed
    bool dropped = true;     // false: the rights could not be given up
    bool timed_out = false;  // the copy hung and was killed
    std::string output;      // standard output and error together
};
ChildRun run_in_child(const std::function<int()>& body, bool drop_rights, double seconds);
inline ChildRun run_unprivileged(const std::function<int()>& body) { return run_in_child(body, true, 60); }

// Opens a scratch directory to a copy that has given up its rights (the
// directory is private to its owner when made).
void open_to_everyone(const std::string& dir);

}  // namespace orvane::test
