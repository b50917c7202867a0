// The machine's colours: the 16 CLUT entries, the entry the border shows and
// the screen-off bit, as the drawing of the picture reads them, and the host
// colour of a machine colour.
#pragma once

#include <cstdint>

namespace orvane {

// The colour bytes written to the CLUT, bit 7 kept as written.
extern uint8_t clut[16];
extern int32_t border_index;
extern int32_t screen_off;

// A machine colour (bits 0-6: blue, red and green low bits, the shared
// brightness bit, then the blue, red and green high bits) as a host pixel,
// 0x00RRGGBB; bit 7 is ignored.
uint32_t sam_rgb(uint8_t colour);
// A host pixel's three channels, 0-255.
constexpr uint8_t red_of(uint32_t pixel) { return static_cast<uint8_t>(pixel >> 16); }
constexpr uint8_t green_of(uint32_t pixel) { return static_cast<uint8_t>(pixel >> 8); }
constexpr uint8_t blue_of(uint32_t pixel) { return static_cast<uint8_t>(pixel); }

// Each takes effect for what the beam draws from now on: the caller brings
// the picture up to the present first (video/screen.h).
void set_clut_entry(int entry, uint8_t colour);
void set_border(int entry);
void set_screen_off(int flag);

}  // namespace orvane
