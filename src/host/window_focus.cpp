#include "host/window_focus.h"

#include <allegro.h>
#include <xalleg.h>

#include <chrono>
#include <thread>

namespace orvane {

namespace {

int ignore_error(Display*, XErrorEvent*) { return 0; }

}  // namespace

void claim_window(const char* title) {
    if (!_xwin.display || !_xwin.window) return;
    // A connection of its own: Allegro's is used by its background thread.
    Display* display = XOpenDisplay(DisplayString(_xwin.display));
    if (!display) return;
    const Window window = _xwin.window, whole_screen = _xwin.fs_window;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    XWindowAttributes a{};
    while (XGetWindowAttributes(display, window, &a) && a.map_state != IsViewable &&
           std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // A window that went away in the meantime refuses the focus; that is no
    // reason to end the program, as Xlib's own handler would.
    XSync(display, False);
    XErrorHandler previous = XSetErrorHandler(ignore_error);
    if (whole_screen) XStoreName(display, whole_screen, title);
    if (a.map_state == IsViewable) XSetInputFocus(display, window, RevertToParent, CurrentTime);
    XSync(display, False);
    XSetErrorHandler(previous);
    XCloseDisplay(display);
}

}  // namespace orvane
