// Drawing the display: modes 3 and 4 from the dirty lines, onto the host's
// bitmaps.
//
// The machine's display lives on a 320 x 200 screen of 256 colours, the "PC
// screen" (`pc_screen`). At window scale 1 that is the window itself. At a
// larger scale it is a memory bitmap, and the window, 320 x 200 times the
// scale, shows it enlarged: each refresh copies only the rows it drew. The
// host's display (host/display.h) makes the bitmaps and hands them over.
#pragma once

#include <allegro.h>

#include <cstdint>
#include <vector>

#include "video/palette.h"
#include "video/pixels.h"

namespace orvane {

extern BITMAP* line_bitmap;
extern BITMAP* screen_window;
extern BITMAP* pc_screen;
// Where frames are shown when the PC screen is not the window itself
// (scale above 1); null otherwise.
extern BITMAP* window_bitmap;
extern int32_t window_scale;

// The display set up on bitmaps the caller owns: the border all over the PC
// screen and a black CLUT. `window` is null when `pc` is shown as it is;
// otherwise it is `scale` times the size of `pc`. False when there is no
// memory for the display's own bitmaps.
bool display_init_on(BITMAP* pc, BITMAP* window, int scale);
// The display on a PC screen of its own in memory, shown nowhere, for a face
// without a window; Allegro is started without a system driver if it has
// not been, so no display is needed. False when it cannot be set up.
bool display_init_offscreen();
// Lets go of what the display built on the PC screen, before that screen
// goes (a new graphics mode, or the end).
void display_release();

void screen_refresh();
// The whole window drawn afresh, after something else has drawn on it.
void screen_repaint();

// The PC screen as the window shows it at scale 1, PC_SCREEN_W x PC_SCREEN_H
// pixels of three bytes (red, green, blue), the host palette's 0-63
// channels stretched to 0-255; empty before the display is set up.
std::vector<uint8_t> pc_screen_rgb();

}  // namespace orvane
