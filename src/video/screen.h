// The host screen: set-up of the graphics mode and the drawing of screen
// modes 3 and 4 from the dirty lines.
#pragma once

#include <cstdint>

namespace orvane {

extern int32_t display_initialised;

void display_init();
void display_shutdown();
void screen_refresh();

}  // namespace orvane
