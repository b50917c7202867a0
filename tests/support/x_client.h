// A connection of the test's own to an X server: finding a program's window
// by its title, reading its pixels, and typing on it through the X test
// extension as a person would.
#pragma once

#include <string>

#include "picture.h"

namespace orvane::test {

class XClient {
public:
    XClient() = default;
    ~XClient() { close(); }
    XClient(const XClient&) = delete;
    XClient& operator=(const XClient&) = delete;

    // Connects to the display (DISPLAY when empty). A request on a window
    // that has just gone (a program sets its graphics mode again, or ends)
    // is not an error here. Close the connection before stopping the server.
    bool open(const std::string& display = "");
    void close();
    bool is_open() const { return display_ != nullptr; }
    bool has_xtest();

    // A viewable window with this title anywhere in the window tree, or 0.
    unsigned long find_window(const std::string& title);
    // The window's pixels; empty when it has gone.
    Picture grab(unsigned long window);
    // Input focus and pointer to the window, as a click on it would give.
    void focus(unsigned long window);
    // The pointer to the bottom right corner of the screen.
    void pointer_to_corner();
    // The key of this X key name ("a", "Return", "Shift_L") goes down or
    // up; false when the server has no key of that name.
    bool key(const std::string& name, bool down);
    // What a window manager sends when the window's close button is
    // pressed (WM_DELETE_WINDOW).
    void request_close(unsigned long window);

private:
    void* display_ = nullptr;
};

}  // namespace orvane::test
