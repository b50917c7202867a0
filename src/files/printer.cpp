#include "files/printer.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "files/clock.h"
#include "files/notice.h"
#include "sam/settings.h"

namespace orvane {

namespace {

constexpr int STATUS_READY = 0x90;  // not busy, selected
constexpr int STATUS_ERROR = 0x08;  // I/O error, busy

int printer_fd = -1;
bool to_stdout = false;
// Set while the destination cannot be opened or its last write failed.
bool failed = false;
// One message per fault: cleared only when a byte gets through again.
bool failure_reported = false;
double last_attempt = 0;
// The byte whose write failed, or -1. It is written before anything else
// once the destination takes bytes again, and until then the printer shows
// busy: a program that waits for the printer before each byte loses
// nothing to a full disk or a destination that is not there yet.
int pending = -1;

const char* printer_path() { return settings.printer.empty() ? "printer.out" : settings.printer.c_str(); }

void report_failure(const char* what, const char* path, int error) {
    failed = true;
    last_attempt = files_seconds();
    if (failure_reported) return;
    failure_reported = true;
    problem(std::string("printer: cannot ") + what + " " + path + ": " + std::strerror(error) +
            "; the printer stays busy until it can (--printer names another file)");
}

// A destination that failed is tried again at most once a second: a
// program that polls the busy bit in a tight loop would otherwise try to
// open it millions of times.
bool retry_due() {
    double now = files_seconds();
    if (failed && now - last_attempt < 1.0) return false;
    last_attempt = now;
    return true;
}

bool open_destination() {
    if (printer_fd >= 0) return true;
    if (!retry_due()) return false;
    const char* path = printer_path();
    // The standard output is shared rather than reopened, so that printed
    // bytes keep their place among the program's other output.
    to_stdout = std::strcmp(path, "/dev/stdout") == 0;
    printer_fd = to_stdout ? fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0)
                           : open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
    if (printer_fd < 0) {
        report_failure("open", path, errno);
        return false;
    }
    failed = false;
    return true;
}

void close_destination() {
    if (printer_fd >= 0) close(printer_fd);
    printer_fd = -1;
}

// Writes the pending byte; false while the destination refuses it.
bool write_pending() {
    if (!open_destination()) return false;
    if (to_stdout) std::fflush(stdout);
    const unsigned char c = static_cast<unsigned char>(pending);
    ssize_t n;
    do {
        n = write(printer_fd, &c, 1);
    } while (n < 0 && errno == EINTR);
    if (n == 1) {
        pending = -1;
        failed = false;
        failure_reported = false;
        return true;
    }
    report_failure("write to", printer_path(), n < 0 ? errno : EIO);
    close_destination();
    return false;
}

void print_byte(int byte) {
    // A byte sent while an earlier one still waits is lost, as it is on a PC
    // printer that a program writes to without waiting for it.
    if (pending >= 0 && !write_pending()) return;
    pending = byte & 0xFF;
    write_pending();
}

int status() {
    if (failed) {
        if (pending >= 0)
            write_pending();
        else
            open_destination();
    }
    return failed ? STATUS_ERROR : STATUS_READY;
}

}  // namespace

int biosprint(int command, int byte, int) {
    switch (command) {
        case PRINTER_WRITE:
            print_byte(byte);
            break;
        case PRINTER_INIT:
            // Initialising forgets the destination and any failure; the next
            // byte opens it afresh, so nothing is created until something is
            // printed.
            close_destination();
            pending = -1;
            failed = false;
            failure_reported = false;
            last_attempt = 0;
            break;
        default:
            break;
    }
    return status();
}

}  // namespace orvane
