/*
 * Runs programs, or forked copies of the test program, in processes of their own and reports how
 * they ended and what they printed. Child sends output to files in a temporary directory, so it
 * can be read while the process still runs. Its methods share pid_ and exit_: once reap has filled
 * exit_, Child neither signals nor waits for that process id again. run_in_child keeps no object:
 * it reads a pipe until the pipe closes or time runs out, then waits for the copy.
 */
#include "child_process.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "test_support.h"

extern char** environ;

namespace orvane::test {

namespace {

bool executable(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

std::vector<std::string> environment_with(const std::vector<std::string>& changes) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) env.emplace_back(*e);
    for (const std::string& change : changes) {
        const std::string name = change.substr(0, change.find('='));
        // The '=' is part of the comparison, so a change to HOME drops HOME=/root but leaves
        // HOMEDIR=/x.
        std::erase_if(env, [&](const std::string& e) { return e.compare(0, name.size() + 1, name + "=") == 0; });
        if (change.find('=') != std::string::npos) env.push_back(change);
    }
    return env;
}

// The result points into the strings' own buffers, so they must stay alive and unchanged until
// execve has read them.
std::vector<char*> pointers(std::vector<std::string>& strings) {
    std::vector<char*> p;
    for (std::string& s : strings) p.push_back(s.data());
    p.push_back(nullptr);
    return p;
}

// In the forked child, before anything else: it goes when the test program
// goes, even when that happened between the fork and this call.
void follow_parent(pid_t parent, int death_signal) {
    // The signal is asked for before the parent is checked: in the other order, a parent ending
    // between the two calls would go unnoticed.
    prctl(PR_SET_PDEATHSIG, death_signal);
    if (getppid() != parent) _exit(126);
}

// Everything the test program has open, but the standard three and `keep`,
// is closed in the child: a server or an emulator must not hold a test's
// sockets and pipes open after the test let go of them.
void close_inherited(int keep) {
    auto close_from = [](unsigned first, unsigned last) {
        if (first > last) return;
        if (syscall(SYS_close_range, first, last, 0) == 0) return;
        for (unsigned fd = first; fd <= last && fd < 4096; ++fd) close(static_cast<int>(fd));
    };
    if (keep < 3) {
        close_from(3, ~0u);
    } else {
        // With keep = 7 this closes 3 to 6, then 8 upwards; with keep = 3 the first range is 3 to
        // 2, which close_from takes as empty.
        close_from(3, static_cast<unsigned>(keep) - 1);
        close_from(static_cast<unsigned>(keep) + 1, ~0u);
    }
}

}  // namespace

std::string find_command(const std::string& name) {
    if (name.empty()) return "";
    if (name.find('/') != std::string::npos) return executable(name) ? name : "";
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    size_t from = 0;
    for (;;) {
        const size_t colon = dirs.find(':', from);
        const std::string dir = dirs.substr(from, colon == std::string::npos ? std::string::npos : colon - from);
        // An empty PATH entry means the current directory: the middle one in "/a::/b" gives "./"
        // and the name.
        const std::string candidate = (dir.empty() ? "." : dir) + "/" + name;
        if (executable(candidate)) return candidate;
        if (colon == std::string::npos) return "";
        from = colon + 1;
    }
}

std::string describe(const Exit& exit) {
    if (!exit.ended) return "still running";
    if (exit.signal) return "ended by signal " + std::to_string(exit.signal) + " (" + strsignal(exit.signal) + ")";
    return "exited with status " + std::to_string(exit.code);
}

Child::Child() = default;

Child::~Child() {
    // The id of a reaped child may already belong to another process, so only a child not yet
    // reaped is signalled.
    if (pid_ > 0 && !exit_.ended) {
        kill(pid_, SIGKILL);
        reap(true);
    }
}

bool Child::start(const std::string& program, const std::vector<std::string>& arguments, const ChildSetup& setup) {
    // The former child is ended and reaped before its id is overwritten; afterwards this object
    // could no longer wait for it.
    if (pid_ > 0 && !exit_.ended) stop(SIGKILL);
    pid_ = -1;
    exit_ = Exit{};
    why_not_.clear();
    const std::string path = find_command(program);
    if (path.empty()) {
        why_not_ = "no program " + program;
        return false;
    }
    // Everything the child needs is made before the fork: between fork and
    // exec a child of a threaded program may only make plain system calls.
    std::vector<std::string> args{path.substr(path.rfind('/') + 1)};
    args.insert(args.end(), arguments.begin(), arguments.end());
    std::vector<std::string> env = environment_with(setup.environment);
    std::vector<char*> argv = pointers(args), envp = pointers(env);
    int fds[3];
    if (!open_files(fds)) return false;
    const auto [in, out, err] = fds;
    const pid_t parent = getpid();
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        follow_parent(parent, setup.death_signal);
        if (!setup.directory.empty() && chdir(setup.directory.c_str()) != 0) _exit(126);
        // dup2 leaves close-on-exec off on the copies, so 0 to 2 survive execve. It must come
        // before close_inherited, which closes the originals.
        dup2(in, STDIN_FILENO);
        dup2(out, STDOUT_FILENO);
        dup2(err, STDERR_FILENO);
        close_inherited(setup.keep_fd);
        if (setup.keep_fd >= 0) fcntl(setup.keep_fd, F_SETFD, 0);
        execve(path.c_str(), argv.data(), envp.data());
        // The parent does not wait for execve, so start returns true even when it fails; the
        // failure shows as exit status 127, a failed chdir as 126.
        _exit(127);
    }
    for (int fd : {in, out, err}) close(fd);
    if (pid < 0) {
        why_not_ = std::string("fork failed: ") + std::strerror(errno);
        return false;
    }
    pid_ = pid;
    return true;
}

bool Child::open_files(int (&fds)[3]) {
    output_ = std::make_unique<TempDir>();
    fds[0] = open("/dev/null", O_RDONLY | O_CLOEXEC);
    fds[1] = open(output_->file("stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    fds[2] = open(output_->file("stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fds[0] >= 0 && fds[1] >= 0 && fds[2] >= 0) return true;
    for (int fd : fds)
        if (fd >= 0) close(fd);
    why_not_ = "cannot open the child's output files";
    return false;
}

bool Child::start_copy(const std::function<int()>& body) {
    if (pid_ > 0 && !exit_.ended) stop(SIGKILL);
    pid_ = -1;
    exit_ = Exit{};
    why_not_.clear();
    int fds[3];
    if (!open_files(fds)) return false;
    const pid_t parent = getpid();
    // fork copies text still buffered in the parent; unflushed, it would come out again through
    // the child's own fflush, into the child's file.
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        follow_parent(parent, SIGKILL);
        for (int i = 0; i < 3; ++i) dup2(fds[i], i);
        const int result = body();
        std::fflush(nullptr);
        // The low seven bits are kept: 3 stays 3, -1 becomes 127. _exit skips the copied program's
        // exit handlers and stdio's flush, hence the fflush before it.
        _exit(result & 0x7F);
    }
    for (int fd : fds) close(fd);
    if (pid < 0) {
        why_not_ = std::string("fork failed: ") + std::strerror(errno);
        return false;
    }
    pid_ = pid;
    return true;
}

bool Child::reap(bool block) {
    if (pid_ <= 0 || exit_.ended) return exit_.ended;
    int status = 0;
    // With WNOHANG, waitpid gives 0 while the child runs. An ended child can be collected only
    // once, so later calls answer from exit_.
    const pid_t r = waitpid(pid_, &status, block ? 0 : WNOHANG);
    if (r != pid_) return false;
    exit_.ended = true;
    if (WIFEXITED(status)) exit_.code = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) exit_.signal = WTERMSIG(status);
    return true;
}

bool Child::running() { return pid_ > 0 && !reap(false); }

Exit Child::wait_exit(std::chrono::milliseconds deadline) {
    // The loop tests running() before the clock, so even a deadline of zero checks the child once.
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (running() && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return exit_;
}

Exit Child::stop(int signal_number, std::chrono::milliseconds deadline) {
    if (!running()) return exit_;
    kill(pid_, signal_number);
    if (!wait_exit(deadline).ended) {
        kill(pid_, SIGKILL);
        reap(true);
    }
    return exit_;
}

void Child::send(int signal_number) {
    if (running()) kill(pid_, signal_number);
}

std::string Child::out() const { return output_ ? read_file(output_->file("stdout")) : ""; }
std::string Child::err() const { return output_ ? read_file(output_->file("stderr")) : ""; }

namespace {

// With drop_rights this status is reserved: a body returning 125 is reported as rights not given
// up.
constexpr int CANNOT_DROP = 125;

void drop_root_rights() {
    if (geteuid() != 0) return;
    const uid_t nobody = 65534;
    // The user id goes last, because the group calls need root's rights.
    if (setgroups(0, nullptr) != 0 || setresgid(nobody, nobody, nobody) != 0 || setresuid(nobody, nobody, nobody) != 0)
        _exit(CANNOT_DROP);
}

}  // namespace

ChildRun run_in_child(const std::function<int()>& body, bool drop_rights, double seconds) {
    ChildRun r;
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return r;
    const pid_t parent = getpid();
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        follow_parent(parent, SIGKILL);
        dup2(fds[1], STDOUT_FILENO);
        dup2(fds[1], STDERR_FILENO);
        if (drop_rights) drop_root_rights();
        const int value = body();
        std::fflush(nullptr);
        _exit(value & 0x7F);
    }
    // While the parent held this write end, read would not report the end of the output.
    close(fds[1]);
    if (pid < 0) {
        close(fds[0]);
        return r;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    pollfd p{fds[0], POLLIN, 0};
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            r.timed_out = true;
            break;
        }
        // A timeout or an interrupting signal leads back to the top, where the time left is worked
        // out again; less than a millisecond counts as none.
        if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
        char buf[4096];
        const ssize_t n = read(fds[0], buf, sizeof buf);
        if (n <= 0) break;
        r.output.append(buf, static_cast<size_t>(n));
    }
    close(fds[0]);
    if (r.timed_out) kill(pid, SIGKILL);
    // Waiting comes after reading: a copy with more output than the pipe holds would block in its
    // write and not end.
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

// Others may list and enter the directory; creating files in it stays with the owner.
void open_to_everyone(const std::string& dir) { chmod(dir.c_str(), 0755); }

}  // namespace orvane::test
