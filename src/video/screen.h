// The host screen: set-up of the graphics mode and the drawing of screen
// modes 3 and 4 from the dirty lines.
//
// The machine's display lives on a 320 x 200 screen of 256 colours, the "PC
// screen" (`pc_screen`). At window scale 1 that is Allegro's `screen`
// itself. At a larger scale it is a memory bitmap, and the window, 320 x 200
// times the scale, shows it enlarged: each refresh copies only the rows it
// drew.
#pragma once

#include <allegro.h>

#include <cstdint>

#include "video/palette.h"

namespace orvane {

constexpr int PC_SCREEN_W = 320;
constexpr int PC_SCREEN_H = 200;
constexpr int WINDOW_X = 32;  // the emulated display's place on the PC screen
constexpr int WINDOW_Y = 4;
constexpr int DISPLAY_W = 256;
constexpr int DISPLAY_H = 192;

constexpr int DEFAULT_WINDOW_SCALE = 2;
constexpr int MAX_WINDOW_SCALE = 6;

extern int32_t display_initialised;
extern BITMAP* line_bitmap;
extern BITMAP* screen_window;
extern BITMAP* pc_screen;
// Where frames are shown when the PC screen is not the window itself
// (scale above 1); null otherwise.
extern BITMAP* window_bitmap;
extern int32_t window_scale;

void display_init();
void display_shutdown();
void screen_refresh();
// The whole window drawn afresh, after something else has drawn on it.
void screen_repaint();

// ORVANE_SCALE's value as a scale, 1 to 6; 0 when it is not a whole number
// in that range.
int parse_window_scale(const char* text);

// The scale for this run from ORVANE_SCALE: read at the first call, with a
// message on stderr and the default for a bad value.
int configured_window_scale();

// The display set up on bitmaps the caller owns, with no graphics mode: the
// steps of display_init from the border on. `window` is null when `pc` is
// shown as it is; otherwise it is `scale` times the size of `pc`.
void display_init_on(BITMAP* pc, BITMAP* window, int scale);

}  // namespace orvane
