// The machine's display as pixels: its size and place on the PC screen, and
// the decoding of a display line's bytes into CLUT entry numbers, the one
// the window, the tools and the tests all use.
#pragma once

#include <cstdint>

namespace orvane {

constexpr int PC_SCREEN_W = 320;
constexpr int PC_SCREEN_H = 200;
constexpr int WINDOW_X = 32;  // the emulated display's place on the PC screen
constexpr int WINDOW_Y = 4;
constexpr int DISPLAY_W = 256;
constexpr int DISPLAY_H = 192;

// screen_mode counts the modes from 0.
constexpr int32_t MODE_3 = 2;
constexpr int32_t MODE_4 = 3;

// The display's memory: the screen's first page, and the page after it,
// which holds display lines 128-191 in modes 3 and 4.
struct DisplayMemory {
    const uint8_t* first;
    const uint8_t* second;
};

// The CLUT entry of each of the DISPLAY_W pixels of display line `y`
// (0-191) in screen mode `mode`. Mode 4 has two 4-bit pixels a byte. Mode 3
// has four 2-bit pixels a byte, and the window has room for two: the second
// and the fourth. The other modes are not drawn: false, with `pixels` left
// as it was.
bool decode_line(const DisplayMemory& memory, int32_t mode, int y, uint8_t* pixels);

}  // namespace orvane
