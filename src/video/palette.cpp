#include "video/palette.h"

namespace orvane {

RGB pc_palette[17];
int32_t border_index = 0;
int32_t screen_off = 0;

namespace {

// One channel from its high and low bit and the shared brightness bit, on
// the host's 0-63 scale: white stops at 56.
unsigned char channel(uint8_t colour, int high_bit, int low_bit) {
    const int h = (colour >> high_bit) & 1;
    const int l = (colour >> low_bit) & 1;
    const int bright = (colour >> 3) & 1;
    return static_cast<unsigned char>(16 * (2 * h + l) + 8 * bright);
}

}  // namespace

RGB sam_rgb(uint8_t colour) {
    RGB c{};
    c.r = channel(colour, 5, 1);
    c.g = channel(colour, 6, 2);
    c.b = channel(colour, 4, 0);
    c.filler = 0;
    return c;
}

// Every write reaches the host palette at once, without waiting for the
// retrace: programs that change colours mid-frame rely on it. The ROM writes
// all 16 entries every frame, nearly always with the colours they hold, and
// each change of the host palette redraws the whole window; a write that
// changes nothing is left there.
void set_clut_entry(int entry, uint8_t colour) {
    const int e = entry & 0x0F;
    const RGB c = sam_rgb(colour);
    if (c.r == pc_palette[e].r && c.g == pc_palette[e].g && c.b == pc_palette[e].b) return;
    pc_palette[e] = c;
    set_color(e, &pc_palette[e]);
    if (e == border_index) set_border(e);
}

void clut_reset() {
    for (int e = 0; e < 16; ++e) pc_palette[e] = sam_rgb(0);
    border_index = 0;
    pc_palette[BORDER_COLOUR] = pc_palette[0];
    set_palette_range(screen_off ? black_palette : pc_palette, 0, BORDER_COLOUR, FALSE);
}

// The border holds a copy; only a write to its own entry refreshes it.
void set_border(int entry) {
    const int e = entry & 0x0F;
    border_index = e;
    pc_palette[BORDER_COLOUR] = pc_palette[e];
    set_color(BORDER_COLOUR, &pc_palette[BORDER_COLOUR]);
}

void set_screen_off(int flag) {
    screen_off = flag;
    set_palette_range(flag ? black_palette : pc_palette, 0, BORDER_COLOUR, FALSE);
}

}  // namespace orvane
