// The host's display: Allegro's true-colour graphics mode, in a window of
// the scale setting's times the PC screen or on the whole screen at the
// largest whole scale that fits (the fullscreen setting, or F7 and Alt+Enter
// while the machine runs), showing the rows of the machine's picture
// (video/screen.h) that changed; and the watch on the X display under it.
#pragma once

#include <cstdint>
#include <string>

#include "sam/settings.h"

namespace orvane {

extern int32_t display_initialised;
// The scale the picture is shown at, and whether on the whole screen.
extern int32_t display_scale;
extern int32_t display_fullscreen;

// Starts Allegro and sets the graphics mode, once: 0, or the number of the
// error that ends the start-up: 3 when there is no graphics mode (also: no X
// display), 1 when there is no memory for the picture.
int display_init();
void display_shutdown();

// The picture's rows that changed since the last call, onto the screen.
// Nothing happens before display_init.
void display_show();
// The whole picture again, after something else has drawn over it.
void display_repaint();

// Between the window and the whole screen; the keyboard stays with the
// emulator. When the other mode cannot be set, a line on stderr says so and
// the display stays as it was. 0, or the number of the error that ends the
// run when not even the old mode comes back (as display_init's).
int display_toggle_fullscreen();

// Why there is no graphics mode, for the line on stderr: `display` is
// DISPLAY's value (null when unset), `started` whether Allegro's system
// driver came up, `allegro_said` its own error text.
std::string no_display_reason(const char* display, bool started, const char* allegro_said);

// The largest whole scale at which the PC screen fits a screen of width x
// height, and at least 1.
int fullscreen_scale(int width, int height);

}  // namespace orvane
