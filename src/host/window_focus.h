// The emulator's window after Allegro has set a graphics mode. Setting one
// unmaps the window and maps it (or the one of the whole screen) anew;
// without a window manager to give it the focus, keys would go wherever the
// pointer happens to be. The whole screen's window has no title of its own
// either, which leaves desktop tools (and the tests) unable to find it.
#pragma once

namespace orvane {

// Waits (up to a second) for Allegro's window to be shown, gives the whole
// screen's window the title `title`, and gives the window the keyboard focus.
// Harmless without an X display.
void claim_window(const char* title);

}  // namespace orvane
