#include "video/palette.h"

namespace orvane {

uint8_t clut[16];
int32_t border_index = 0;
int32_t screen_off = 0;

namespace {

// A channel's level, 0-7, from its high and low bit and the shared
// brightness bit, in the steps the window has always shown: eight steps of
// 8 on the PC's 0-63 scale (white stops at 56), stretched to 0-255.
uint32_t channel(uint8_t colour, int high_bit, int low_bit) {
    const int level = 4 * ((colour >> high_bit) & 1) + 2 * ((colour >> low_bit) & 1) + ((colour >> 3) & 1);
    return static_cast<uint32_t>(8 * level * 255 / 63);
}

}  // namespace

uint32_t sam_rgb(uint8_t colour) { return channel(colour, 5, 1) << 16 | channel(colour, 6, 2) << 8 | channel(colour, 4, 0); }

void set_clut_entry(int entry, uint8_t colour) { clut[entry & 0x0F] = colour; }

void set_border(int entry) { border_index = entry & 0x0F; }

void set_screen_off(int flag) { screen_off = flag; }

}  // namespace orvane
