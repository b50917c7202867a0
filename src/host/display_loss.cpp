#include "host/display_loss.h"

#include <X11/Xlib.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>

namespace orvane {

namespace {

std::atomic<bool> display_lost{false};

// Nothing here may go back to the X server or wait for the main thread: the
// connection is gone, and the processor would run on. The exit hooks are not
// run either, since they would tear down Allegro and the pages under a
// running processor; the system reclaims both, and the printer file has
// every byte already, each written as it was printed.
int on_connection_lost(Display* display) {
    if (display_lost.exchange(true)) {
        // Another thread is ending the process.
        for (;;) pause();
    }
    char message[256];
    const char* name = display ? DisplayString(display) : nullptr;
    int n = std::snprintf(message, sizeof message, "orvane: lost the connection to the X display %s; stopping\n",
                          name ? name : "");
    if (n > 0) {
        const size_t length = static_cast<size_t>(n) < sizeof message ? static_cast<size_t>(n) : sizeof message - 1;
        ssize_t written = write(STDERR_FILENO, message, length);
        (void)written;
    }
    _exit(DISPLAY_LOST_STATUS);
}

}  // namespace

void watch_display_connection() { XSetIOErrorHandler(on_connection_lost); }

}  // namespace orvane
