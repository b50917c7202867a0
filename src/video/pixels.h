// The machine's display as pixels: its size and place on the PC screen, where
// each screen mode keeps a display line in memory, the decoding of a line's
// bytes into CLUT entry numbers (the one the window, the tools and the tests
// all use), and a row of the picture enlarged to the window's scale.
#pragma once

#include <cstdint>

namespace orvane {

constexpr int PC_SCREEN_W = 320;
constexpr int PC_SCREEN_H = 200;
constexpr int WINDOW_X = 32;  // the emulated display's place on the PC screen
constexpr int WINDOW_Y = 4;
constexpr int DISPLAY_W = 256;
constexpr int DISPLAY_H = 192;

// Mode 3 has twice as many pixels across as the others, so a display line is
// kept at its pitch: LINE_PIXELS of them, and a pixel of modes 1, 2 and 4 is
// two. The picture's rows hold the PC screen at the same pitch, border
// included.
constexpr int LINE_PIXELS = 2 * DISPLAY_W;
constexpr int PICTURE_W = 2 * PC_SCREEN_W;
constexpr int PICTURE_DISPLAY_X = 2 * WINDOW_X;

// screen_mode counts the modes from 0.
constexpr int32_t MODE_1 = 0;
constexpr int32_t MODE_2 = 1;
constexpr int32_t MODE_3 = 2;
constexpr int32_t MODE_4 = 3;

// The display's memory: the screen's first page, and the page after it,
// which holds display lines 128-191 in modes 3 and 4. Modes 1 and 2 use the
// first alone.
struct DisplayMemory {
    const uint8_t* first;
    const uint8_t* second;
};

// Where display line y (0-191) of a mode lives: its pixel bytes, and in
// modes 1 and 2 the attribute bytes of its cells (-1 in modes 3 and 4), as
// offsets into its page; `page` is 1 for the second page.
struct LineSource {
    int page;
    int pixels;
    int attributes;
};
LineSource line_source(int32_t mode, int y);

// Modes 1 and 2 colour each 8-pixel cell from an attribute byte.
constexpr uint8_t ATTR_INK = 0x07;
constexpr uint8_t ATTR_PAPER = 0x38;
constexpr uint8_t ATTR_BRIGHT = 0x40;
constexpr uint8_t ATTR_FLASH = 0x80;
// Flashing cells swap ink and paper for this many frames, then back.
constexpr int FLASH_FRAMES = 16;

// The CLUT entry of each of the LINE_PIXELS pixels of display line `y`
// (0-191) in screen mode `mode`. Mode 4 has two 4-bit pixels a byte, mode 3
// four 2-bit pixels; modes 1 and 2 one bit a pixel, ink or paper of the
// cell's attribute, with ink and paper swapped in flashing cells while
// `flash_swapped`.
void decode_line(const DisplayMemory& memory, int32_t mode, int y, bool flash_swapped, uint8_t* pixels);

// A row of the picture (PICTURE_W pixels) as the window shows it at `scale`
// (PC_SCREEN_W * scale pixels). Each window pixel takes the picture pixel
// under its centre: at scale 1 that is the second of each pair, which in mode
// 3 shows the second and fourth pixel of every byte; from scale 2 every pixel
// of mode 3 has a window pixel of its own.
void window_row(const uint32_t* row, int scale, uint32_t* out);

}  // namespace orvane
