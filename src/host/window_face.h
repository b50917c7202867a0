// The machine in a window: Allegro's graphics mode, the PC keyboard, the
// speakers, the file chooser, and frames paced to the host's clock.
#pragma once

#include <cstdint>

namespace orvane {

extern int32_t handlers_installed;

// The window's hooks in the machine's face (sam/face.h).
void use_window_face();

// The asynchronous inputs: the keyboard capture and the desktop's ways of
// asking the program to end. A second install changes nothing.
void install_handlers();
void remove_handlers();

}  // namespace orvane
