// The host's display: Allegro's graphics mode in a window (enlarged by the
// scale setting) or on the whole screen, handed to the drawing in
// video/screen.h, and the watch on the X display under it.
#pragma once

#include <cstdint>
#include <string>

#include "sam/settings.h"

namespace orvane {

extern int32_t display_initialised;

// Starts Allegro at the first call, then sets the graphics mode (again: a
// machine reset calls it too). 0, or the number of the error that ends the
// start-up: 3 when there is no graphics mode (also: no X display), 1 when
// there is no memory for the bitmaps.
int display_init();
void display_shutdown();

// Why there is no graphics mode, for the line on stderr: `display` is
// DISPLAY's value (null when unset), `started` whether Allegro's system
// driver came up, `allegro_said` its own error text.
std::string no_display_reason(const char* display, bool started, const char* allegro_said);

}  // namespace orvane
