/*
 * Writes each message to standard error and remembers the latest one for the window, which asks
 * for it with its own time. The two sides share the variables below, without a lock.
 */
#include "files/notice.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace orvane {

namespace {

std::string showing;
std::string latest;
// Negative until something has been said.
double shown_at = -1;
bool fresh = false;

double seconds_now() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + now.tv_nsec / 1e9;
}

void say(const std::string& text, bool failure) {
    const std::string line = notice_line(text, failure, colour_wanted(STDERR_FILENO));
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
    latest = text;
    shown_at = seconds_now();
    fresh = true;
}

}  // namespace

bool colour_wanted(int fd) {
    const char* no_colour = std::getenv("NO_COLOR");
    return isatty(fd) && !(no_colour && *no_colour);
}

std::string notice_line(const std::string& text, bool failure, bool colour) {
    if (!colour) return "orvane: " + text + "\n";
    return std::string(failure ? "\033[1;31m" : "\033[1;36m") + "orvane:\033[0m " + text + "\n";
}

void notice(const std::string& text) { say(text, false); }
void problem(const std::string& text) { say(text, true); }

const std::string& notice_showing(double now, bool& changed) {
    // `now` must come from the same monotonic clock as shown_at. A text said at 10.0 is returned
    // at 11.9 and gone at 12.0.
    std::string want = (shown_at >= 0 && now - shown_at < NOTICE_SECONDS) ? latest : std::string();
    // `fresh` makes the same text said twice count as a change.
    changed = fresh || want != showing;
    fresh = false;
    showing.swap(want);
    return showing;
}

}  // namespace orvane
