// The keyboard for the emulator's window after Allegro has set a graphics
// mode: setting one unmaps the window and maps it (or the one of the whole
// screen) anew, and without a window manager to give it the focus, keys would
// go wherever the pointer happens to be.
#pragma once

namespace orvane {

// Waits (up to a second) for Allegro's window to be shown, then gives it the
// keyboard focus. Harmless without an X display.
void give_keyboard_to_window();

}  // namespace orvane
