// The machine's screen read back from a picture of the emulator's window:
// a pixel of the PC screen at any window scale, and the text of the
// display read through the ROM's own font.
#pragma once

#include <string>
#include <vector>

#include "picture.h"
#include "window_session.h"

namespace orvane::test {

// The PC screen's pixel (320 x 200) in a picture of the window at any scale.
Rgb pc_pixel(const Picture& picture, int x, int y);

// A line of text found in the machine's display: its top pixel row in the
// 256 x 192 display and its 32 characters.
struct TextLine {
    int y;
    std::string text;
};

// The text of the display, for each pixel row where a line of characters
// begins. Cells that match no character of the font read as '\x1A'; ink is
// whatever differs from the display's most common colour.
std::vector<TextLine> read_text(const Picture& picture);
std::string describe(const std::vector<TextLine>& lines);
bool has_line(const Picture& picture, const std::string& wanted);

// A host palette colour on its 0-63 scale at points all around the display.
bool border_is(const Picture& picture, int r63, int g63, int b63);

// The machine's ROM at its copyright screen: the two lines at the foot of
// the screen (that they read through the font at all means the display is
// in mode 4: text on a mode 3 screen is drawn at its own pitch and does not
// read through it).
bool copyright_lines(const Picture& picture);
// Fails the test unless the text is the copyright lines alone, each in its
// place: the last two character rows, nine pixels apart.
void expect_only_copyright_lines(const std::vector<TextLine>& lines);
// The ROM's rainbow behind the copyright lines: a line interrupt every 11
// lines changes entry 0 (paper and border) to the next colour of BASIC's
// first palette, and the frame interrupt sets it back to black. The colour
// of display line y (-4 to 195), lines 11k + 1 to 11k + 11 in entry k + 1's,
// the rest black; and whether the picture's border shows it on every row.
uint8_t rainbow_colour(int y);
bool rainbow_shown(const Picture& picture);
// The copyright lines on the rainbow: only once the start-up has drawn both
// is the screen there to stay, and a key press taken.
bool copyright_screen(const Picture& picture);

// Polls until a line of the display holds the text.
bool wait_for_text(WindowSession& session, const std::string& wanted);

// The session's report with the text of its last picture.
std::string report(WindowSession& session, const std::string& name);

}  // namespace orvane::test
