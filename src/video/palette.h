// The CLUT on the host palette: colours 0-15 are the CLUT entries, 16 the
// border.
#pragma once

#include <allegro.h>

#include <cstdint>

namespace orvane {

// The PC colour that shows the border; 0-15 are the CLUT entries.
constexpr int BORDER_COLOUR = 16;

extern RGB pc_palette[17];
extern int32_t border_index;
extern int32_t screen_off;

RGB sam_rgb(uint8_t colour);
void set_clut_entry(int entry, uint8_t colour);
// Every entry and the border colour 0, the host palette set to match
// whatever it held before.
void clut_reset();
void set_border(int entry);
void set_screen_off(int flag);

}  // namespace orvane
