// The host's display: Allegro's graphics mode in a window (enlarged by
// ORVANE_SCALE) or on the whole screen (ORVANE_FULLSCREEN=1), handed to the
// drawing in video/screen.h, and the watch on the X display under it.
#pragma once

#include <cstdint>

namespace orvane {

constexpr int DEFAULT_WINDOW_SCALE = 2;
constexpr int MAX_WINDOW_SCALE = 6;

extern int32_t display_initialised;

// Starts Allegro at the first call, then sets the graphics mode (again: a
// machine reset calls it too). 0, or the number of the error that ends the
// start-up: 3 when there is no graphics mode (also: no X display), 1 when
// there is no memory for the bitmaps.
int display_init();
void display_shutdown();

// ORVANE_SCALE's value as a scale, 1 to 6; 0 when it is not a whole number
// in that range.
int parse_window_scale(const char* text);

// The scale for this run from ORVANE_SCALE: read at the first call, with a
// message on stderr and the default for a bad value.
int configured_window_scale();

}  // namespace orvane
