// A private X server for the tests that need the program's window (a machine
// reset sets the graphics mode again; Allegro's keyboard needs its window).
// Started once per test process, when DISPLAY is not set, and stopped at exit
// after Allegro has let go of it.
#pragma once

#include <cstdlib>

#include "xvfb_server.h"

namespace orvane::test {

inline XvfbServer session_xvfb;

inline void stop_xvfb() { session_xvfb.stop(); }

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
    if (!xvfb_installed() || !session_xvfb.start()) return false;
    std::atexit(stop_xvfb);
    setenv("DISPLAY", session_xvfb.display.c_str(), 1);
    state = 1;
    return true;
}

}  // namespace orvane::test
