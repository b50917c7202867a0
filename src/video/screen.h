// The picture as the beam draws it: each row of the PC screen (the display
// line, or a line of the border above and below it) in three parts, left
// border, display and right border, each drawn with the CLUT, border, screen
// mode, page and screen-off bit in force when the beam begins it. A part
// that would come out as it did in the last frame (same state, same bytes)
// is not drawn again.
//
// The rows are plain 32-bit pixels (0x00RRGGBB) at the pitch of mode 3's
// pixels (video/pixels.h), so any face can show them: the host's window
// takes the rows that changed after every frame.
#pragma once

#include <cstdint>
#include <vector>

#include "video/palette.h"
#include "video/pixels.h"

namespace orvane {

// Where the beam is, in T-states of the processor's clock: a line of the
// frame takes LINE_TSTATES, a mode 4 pixel one. The PC screen shows
// BORDER_TSTATES of border either side of a display line's DISPLAY_TSTATES;
// display line 0's pixels begin FIRST_DISPLAY_TSTATE into the frame.
constexpr int LINE_TSTATES = 384;
constexpr int FRAME_LINES = 312;
constexpr uint32_t FRAME_TSTATES = LINE_TSTATES * FRAME_LINES;
constexpr int DISPLAY_TSTATES = 256;
constexpr int BORDER_TSTATES = 32;
constexpr uint32_t FIRST_DISPLAY_TSTATE = WINDOW_Y * LINE_TSTATES + BORDER_TSTATES;

extern uint32_t picture[PC_SCREEN_H][PICTURE_W];
// Rows drawn since the face last showed them; it clears them.
extern uint8_t row_changed[PC_SCREEN_H];
// Frames since power-on: the flash of modes 1 and 2 counts them.
extern uint32_t frame_count;

// The display set-up of a reset: the CLUT all colour 0, the border entry 0,
// the whole picture in the border colour and every part drawn afresh at the
// beam's next pass. The screen-off bit keeps its value.
void screen_reset();

// Draws every part of the picture that the beam has begun before
// `frame_tstate` T-states into the frame; a change to what the beam draws
// with calls it first, so the change shows from the part the beam begins
// after it.
void screen_draw_to(uint32_t frame_tstate);
// The rest of the frame drawn; the beam goes back to the start of the next.
void screen_frame_end();

// The picture as the window shows it at `scale`: PC_SCREEN_W * scale by
// PC_SCREEN_H * scale pixels of three bytes (red, green, blue), rows from the
// top.
std::vector<uint8_t> picture_rgb(int scale);

}  // namespace orvane
