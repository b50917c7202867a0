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

#include "sam/frame_geometry.h"
#include "video/palette.h"
#include "video/pixels.h"

namespace orvane {

// The beam's place comes from the frame's geometry (sam/frame_geometry.h):
// the PC screen shows SHOWN_BORDER_TSTATES of border either side of a display
// line's display part, a mode 4 pixel a T-state, and the rows above and
// below the display are border lines at the same places.
constexpr int SHOWN_BORDER_TSTATES = WINDOW_X;
static_assert(SHOWN_BORDER_TSTATES <= static_cast<int>(DISPLAY_AT - LEFT_BORDER_AT));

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
